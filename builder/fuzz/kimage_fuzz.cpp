// Any bytes through the KImagefile reader, its checks and the conversion, and through the
// duration and port syntaxes: no crash, no hang, and the results keep their invariants
// (reading and rule failures are the two KImagefile kinds, conversion fails only as
// validation, stage i has index i, durations are never negative).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelvo/builder/dockerfile/duration.hpp"
#include "kelvo/builder/dockerfile/exposed_port.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "kelvo/builder/kimage/converter.hpp"
#include "kelvo/builder/kimage/parse.hpp"

namespace {

using kelvo::builder::BuildError;
namespace dockerfile = kelvo::builder::dockerfile;
namespace kimage = kelvo::builder::kimage;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void check_parse_and_conversion(std::string_view text) {
    const auto image = kimage::parse_kimagefile(text);
    if (!image) {
        require(image.error().is<BuildError::KImagefileParse>() ||
                image.error().is<BuildError::KImagefileValidation>());
        require(!image.error().message().empty());
        return;
    }
    const auto dockerfile = kimage::kimage_to_dockerfile(*image);
    if (!dockerfile) {
        require(dockerfile.error().is<BuildError::KImagefileValidation>());
        return;
    }
    for (std::size_t i = 0; i < dockerfile->stages.size(); ++i) {
        require(dockerfile->stages[i].index == i);
        for (const auto& instruction : dockerfile->stages[i].instructions) {
            require(!kelvo::builder::summary_text(instruction).empty());
        }
    }
}

void check_value_syntaxes(std::string_view text) {
    if (const auto duration = dockerfile::parse_duration(text)) {
        require(duration->count() >= 0);
    } else {
        require(!duration.error().message.empty());
    }
    if (const auto port = dockerfile::parse_exposed_port(text); !port) {
        require(port.error().is<BuildError::InvalidInstruction>());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_parse_and_conversion(text);
    check_value_syntaxes(text);
    return 0;
}
