// Building the base image that a KImagefile build directive asks for.

#include <algorithm>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/utf8.hpp>
#include <system_error>

#include "image_names.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

std::filesystem::path nested_context(const std::filesystem::path& parent,
                                     const kimage::KBuildContext& directive) {
    // A path form joins its value to the outer context; an absolute value replaces the parent
    // outright, which check_inside later rejects when it lies outside.
    if (const auto* path = std::get_if<kimage::KBuildContext::Path>(&directive.kind)) {
        return parent / path->value;
    }
    const auto& full = std::get<kimage::KBuildContext::Full>(directive.kind);
    // A full form without a working directory builds from the outer context itself.
    return full.workdir ? parent / *full.workdir : parent;
}

// As written, "build.yaml", "x.yml" and "KImagefile.prod" name KImagefiles; anything else
// is a Dockerfile.
bool names_kimagefile(std::string_view file) {
    // The test looks at the string as written, so a value such as "sub/KImagefile" does not start
    // with "KImagefile" and is read as a Dockerfile.
    return file.ends_with(".yml") || file.ends_with(".yaml") || file.starts_with("KImagefile");
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : canonical;
}

// A build directive reads only from the outer build's context, links resolved: a KImagefile
// from anywhere must not put files of the host into an image.
Result<void> check_inside(const std::filesystem::path& path, const std::filesystem::path& context) {
    const std::filesystem::path inner = resolved(path);
    const std::filesystem::path outer = resolved(context);
    // The paths are compared component by component: with outer "/ctx", inner "/ctx/sub" exhausts
    // outer and passes, while "/other" differs at "ctx" and fails. An empty last component, from a
    // trailing '/', still counts as inside.
    const auto [outer_end, inner_at] = std::ranges::mismatch(outer, inner);
    if (outer_end != outer.end() && !outer_end->empty()) {
        return std::unexpected(BuildError::PathEscape{.path = path, .boundary = context});
    }
    return {};
}

}  // namespace

Result<std::string> ImageBuilder::nested_build(const std::string& name,
                                               const kimage::KBuildContext& directive,
                                               const BuildLineage& lineage) const {
    // The caller's lineage is copied so its own names stay unchanged, and this name is added
    // before the depth test, so the limit counts it.
    BuildLineage nested_lineage = lineage;
    nested_lineage.names.push_back(name);
    if (nested_lineage.names.size() > kMaxNestingDepth) {
        return std::unexpected(BuildError::CircularDependency{std::move(nested_lineage.names)});
    }
    std::filesystem::path context = nested_context(options_.context, directive);
    std::error_code error;
    // The error_code overload does not throw; a failed check is reported as a missing directory.
    if (!std::filesystem::exists(context, error)) {
        return std::unexpected(BuildError::ContextRead{
            .path = std::move(context),
            .source = IoError::with_message(
                "build context directory not found for build directive in '" + name + "'",
                std::errc::no_such_file_or_directory),
        });
    }
    if (auto inside = check_inside(context, options_.context); !inside) {
        return std::unexpected(std::move(inside.error()));
    }
    if (const auto* full = std::get_if<kimage::KBuildContext::Full>(&directive.kind);
        full && full->file) {
        // The file is checked on its own because its value may leave the context through "..".
        if (auto inside = check_inside(context / *full->file, options_.context); !inside) {
            return std::unexpected(std::move(inside.error()));
        }
    }
    log::info(kBuilderLogTarget, "Building nested image for '{}' from context: {}", name,
              platform::path_to_display(context));
    // The name includes this build's id, so concurrent builds never share nested images.
    const std::string image_name = nested_image_name(name, build_id_);

    auto created = ImageBuilder::create(context);
    if (!created) {
        return std::unexpected(std::move(created.error()));
    }
    // The builder methods consume the builder and return the changed one, hence each move and
    // reassignment.
    ImageBuilder nested = std::move(*created);
    if (const auto* full = std::get_if<kimage::KBuildContext::Full>(&directive.kind)) {
        if (full->file) {
            std::filesystem::path file = context / *full->file;
            nested = names_kimagefile(*full->file) ? std::move(nested).kimagefile(std::move(file))
                                                   : std::move(nested).dockerfile(std::move(file));
        }
        nested = std::move(nested).build_args(full->args);
    }
    if (options_.default_registry) {
        nested = std::move(nested).default_registry(*options_.default_registry);
    }
    // The caller uses this tag as the base name, and the shared stop token lets a cancellation
    // reach the nested build.
    nested = std::move(nested).tag(image_name).stop_token(options_.stop);
    // The lineage, with this name appended, lets the nested resolve_kimage detect cycles and count
    // depth.
    nested.lineage_ = std::move(nested_lineage);

    auto built = std::move(nested).build();
    if (!built) {
        return std::unexpected(std::move(built.error()));
    }
    log::info(kBuilderLogTarget, "Nested build for '{}' completed: {}", name, built->image_id);
    // The name is returned rather than the image id, as the caller writes it as "localhost/" plus
    // this name.
    return image_name;
}

}  // namespace kelvo::builder
