// From a checked KImagefile to the stages to build.

#include <algorithm>
#include <system_error>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "kelvo/builder/kimage/converter.hpp"

namespace kelvo::builder {

namespace {

bool has_build_directives(const kimage::KImage& image) {
    return image.build ||
           (image.stages && std::ranges::any_of(*image.stages, [](const auto& entry) {
                return entry.second.build.has_value();
            }));
}

// Links resolved, so that two spellings of one directory count as the same build.
std::filesystem::path canonical_path(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error) {
        canonical = std::filesystem::absolute(path, error);
    }
    return error ? path.lexically_normal() : canonical.lexically_normal();
}

}  // namespace

Result<Dockerfile> ImageBuilder::resolve_kimage(kimage::KImage image,
                                                const std::filesystem::path& file) const {
    if (image.runtime) {
        const auto runtime = find_runtime(*image.runtime);
        if (!runtime) {
            return std::unexpected(BuildError::KImagefileValidation{
                "unknown runtime '" + *image.runtime + "' in KImagefile"});
        }
        return dockerfile::parse(runtime_dockerfile(*runtime));
    }
    if (image.wasm) {
        return std::unexpected(BuildError::InvalidInstruction{
            .instruction = "KImagefile",
            .reason = "WASM builds use `kelvo wasm build`, not `kelvo build`",
        });
    }
    if (has_build_directives(image)) {
        const BuildInProgress self{.context = canonical_path(options_.context),
                                   .kimagefile = canonical_path(file)};
        if (std::ranges::find(lineage_.builds, self) != lineage_.builds.end()) {
            return std::unexpected(BuildError::CircularDependency{lineage_.names});
        }
        BuildLineage below = lineage_;
        below.builds.push_back(self);
        // The directive gives way to the name of the image built for it.
        const auto resolve = [&](const std::string& name,
                                 std::optional<kimage::KBuildContext>& build,
                                 std::optional<std::string>& base) -> Result<void> {
            if (!build) {
                return {};
            }
            auto image_name = nested_build(name, *build, below);
            if (!image_name) {
                return std::unexpected(std::move(image_name.error()));
            }
            // buildah keeps an image committed under a bare name as localhost/<name>; said
            // so, the base is neither qualified for Docker Hub nor sent to a default registry.
            base = "localhost/" + *image_name;
            build.reset();
            return {};
        };
        if (auto done = resolve("toplevel", image.build, image.base); !done) {
            return std::unexpected(std::move(done.error()));
        }
        if (image.stages) {
            for (auto& [name, stage] : *image.stages) {
                if (auto done = resolve(name, stage.build, stage.base); !done) {
                    return std::unexpected(std::move(done.error()));
                }
            }
        }
    }
    return kimage::kimage_to_dockerfile(image);
}

}  // namespace kelvo::builder
