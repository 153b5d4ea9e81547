// Choosing where a build's stages come from and loading it.

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/utf8.hpp>
#include <system_error>

#include "kelvo/builder/build_file.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "kelvo/builder/kimage/parse.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

// Reads a build file and ties any failure to its path as a ContextRead error.
Result<std::string> read_source(const std::filesystem::path& file) {
    auto text = read_build_file(file);
    if (!text) {
        return std::unexpected(BuildError::ContextRead{.path = file, .source = text.error()});
    }
    return std::move(*text);
}

}  // namespace

// Takes the first source that applies: a runtime template, then a KImagefile given in the options,
// then a KImagefile in the context, then the Dockerfile given in the options or else the context's
// Dockerfile. Every branch except the runtime template reads a file from disk.
Result<Dockerfile> ImageBuilder::resolve_source() const {
    if (options_.runtime) {
        log::debug(kBuilderLogTarget, "Using runtime template: {}",
                   runtime_info(*options_.runtime).name);
        return dockerfile::parse(runtime_dockerfile(*options_.runtime));
    }
    if (options_.kimagefile) {
        log::debug(kBuilderLogTarget, "Reading KImagefile: {}",
                   platform::path_to_display(*options_.kimagefile));
        return build_from_kimagefile(*options_.kimagefile);
    }
    // Any entry of that name counts, even a directory: reading it then fails loudly instead
    // of the build quietly taking the Dockerfile.
    const std::filesystem::path found = options_.context / "KImagefile";
    std::error_code error;
    // The error_code form returns false when the check itself fails, so the build then goes on to
    // the Dockerfile.
    if (std::filesystem::exists(found, error)) {
        log::debug(kBuilderLogTarget, "Found KImagefile in context: {}",
                   platform::path_to_display(found));
        return build_from_kimagefile(found);
    }
    const std::filesystem::path file =
        options_.dockerfile.value_or(options_.context / "Dockerfile");
    log::debug(kBuilderLogTarget, "Reading Dockerfile: {}", platform::path_to_display(file));
    auto text = read_source(file);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return dockerfile::parse(*text);
}

// Reads and parses the KImagefile, stopping at the first error, and hands the parsed image and its
// path to resolve_kimage for the Dockerfile the build runs.
Result<Dockerfile> ImageBuilder::build_from_kimagefile(const std::filesystem::path& file) const {
    auto text = read_source(file);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    auto image = kimage::parse_kimagefile(*text);
    if (!image) {
        return std::unexpected(std::move(image.error()));
    }
    return resolve_kimage(std::move(*image), file);
}

}  // namespace kelvo::builder
