/*
 * Turns KImagefile text into a checked KImage. Reading failures are wrapped as KImagefileParse
 * errors; the result is then checked by validate_kimage, whose error is passed through unchanged.
 */
#include "kelvo/builder/kimage/parse.hpp"

#include "kelvo/builder/kimage/validate.hpp"
#include "kelvo/builder/kimage/yaml_reader.hpp"
#include "kelvo/platform/log.hpp"

namespace kelvo::builder::kimage {

Result<KImage> parse_kimagefile(std::string_view text) {
    auto image = read_kimage(text);
    if (!image) {
        return std::unexpected(BuildError::KImagefileParse{std::move(image.error())});
    }
    if (auto valid = validate_kimage(*image); !valid) {
        return std::unexpected(std::move(valid.error()));
    }
    platform::log::debug("kelvo_builder::kimage", "KImagefile read and checked");
    return std::move(*image);
}

}  // namespace kelvo::builder::kimage
