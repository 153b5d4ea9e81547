// The image builder: its construction and options, where a build's stages come from (a
// Dockerfile, a KImagefile with the images its build directives ask for, a runtime template),
// and a whole build from those stages to the committed, tagged and pushed image.

#include "kelvo/builder/image_builder.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/utf8.hpp>
#include <set>
#include <system_error>
#include <utility>

#include "build_run.hpp"
#include "build_scratch.hpp"
#include "image_names.hpp"
#include "kelvo/builder/build_file.hpp"
#include "kelvo/builder/buildah/installer.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/kimage/converter.hpp"
#include "kelvo/builder/kimage/parse.hpp"
#include "log_target.hpp"
#include "stage_choice.hpp"
#include "stage_scope.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

// Read failures become ContextRead naming the file. This is used alike for Dockerfiles and
// KImagefiles.
Result<std::string> read_source(const std::filesystem::path& file) {
    auto text = read_build_file(file);
    if (!text) {
        return std::unexpected(BuildError::ContextRead{.path = file, .source = text.error()});
    }
    return std::move(*text);
}

// True when the top level or any named stage carries a build directive; the stage map may be
// absent.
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
    // weakly_canonical resolves links along the part of the path that exists. If that fails,
    // absolute is tried; if that fails too, the path as given is only normalised lexically.
    if (error) {
        canonical = std::filesystem::absolute(path, error);
    }
    return error ? path.lexically_normal() : canonical.lexically_normal();
}

// A Path directive is a directory relative to the outer context. A Full directive uses its workdir
// under the context, or the context itself when it has none.
std::filesystem::path nested_context(const std::filesystem::path& parent,
                                     const kimage::KBuildContext& directive) {
    if (const auto* path = std::get_if<kimage::KBuildContext::Path>(&directive.kind)) {
        return parent / path->value;
    }
    const auto& full = std::get<kimage::KBuildContext::Full>(directive.kind);
    return full.workdir ? parent / *full.workdir : parent;
}

// As written, "build.yaml", "x.yml" and "KImagefile.prod" name KImagefiles; anything else
// is a Dockerfile.
bool names_kimagefile(std::string_view file) {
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
    // Both sides are resolved the same way so that a link cannot make an outside path look inside.
    const std::filesystem::path inner = resolved(path);
    const std::filesystem::path outer = resolved(context);
    // mismatch walks both paths component by component, and the path is inside when the whole
    // context is a prefix of it. An empty trailing context component, from a trailing '/', may
    // differ. Example: context /ctx and path /ctx/sub pass; /ctxa fails, because "ctx" and "ctxa"
    // differ as whole components.
    const auto [outer_end, inner_at] = std::ranges::mismatch(outer, inner);
    if (outer_end != outer.end() && !outer_end->empty()) {
        return std::unexpected(BuildError::PathEscape{.path = path, .boundary = context});
    }
    return {};
}

// With an error_code, any failure such as missing permission counts as "not a file".
bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// Each builder gets a fresh build id, which is used for nested image names and handed to the run.
ImageBuilder::ImageBuilder(std::filesystem::path context, buildah::BuildahExecutor executor)
    : executor_(std::move(executor)), build_id_(new_build_id()) {
    options_.context = std::move(context);
}

// Fails early when the context does not exist or cannot be checked, or when buildah cannot be
// found. The executor is bound to the buildah path found.
Result<ImageBuilder> ImageBuilder::create(std::filesystem::path context) {
    const log::Span span(log::Level::Info, kBuilderLogTarget, "new",
                         {{"context", platform::path_to_display(context)}});
    std::error_code error;
    if (!std::filesystem::exists(context, error)) {
        return std::unexpected(BuildError::ContextRead{
            .path = std::move(context),
            .source = IoError::with_message("Build context directory not found",
                                            std::errc::no_such_file_or_directory),
        });
    }
    auto buildah = buildah::BuildahInstaller().find_buildah();
    if (!buildah) {
        return std::unexpected(BuildError::BuildahNotFound{buildah.error().message()});
    }
    log::debug(kBuilderLogTarget, "Created ImageBuilder for context: {}",
               platform::path_to_display(context));
    return ImageBuilder(std::move(context),
                        buildah::BuildahExecutor{.buildah_path = std::move(buildah->path)});
}

// Each setter takes the builder as an rvalue and hands it back, so calls chain on a moved builder,
// as nested_build does.
ImageBuilder ImageBuilder::event_sender(EventSender sender) && {
    options_.event_sender = std::move(sender);
    return std::move(*this);
}

// Tags accumulate in call order. The first names the commit; the others are applied after it and
// all are pushed.
ImageBuilder ImageBuilder::tag(std::string tag) && {
    options_.tags.push_back(std::move(tag));
    return std::move(*this);
}

ImageBuilder ImageBuilder::dockerfile(std::filesystem::path path) && {
    options_.dockerfile = std::move(path);
    return std::move(*this);
}

ImageBuilder ImageBuilder::kimagefile(std::filesystem::path path) && {
    options_.kimagefile = std::move(path);
    return std::move(*this);
}

ImageBuilder ImageBuilder::target(std::string target) && {
    options_.target = std::move(target);
    return std::move(*this);
}

ImageBuilder ImageBuilder::registry_auth(RegistryAuth auth) && {
    options_.registry_auth = std::move(auth);
    return std::move(*this);
}

ImageBuilder ImageBuilder::format(std::string format) && {
    options_.format = std::move(format);
    return std::move(*this);
}

ImageBuilder ImageBuilder::default_registry(std::string registry) && {
    options_.default_registry = std::move(registry);
    return std::move(*this);
}

// Merged into the args already set, with a later value for the same name replacing the earlier
// one.
ImageBuilder ImageBuilder::build_args(const StringMap& args) && {
    for (const auto& [name, value] : args) {
        options_.build_args.insert_or_assign(name, value);
    }
    return std::move(*this);
}

ImageBuilder ImageBuilder::push(bool push) && {
    options_.push = push;
    return std::move(*this);
}

ImageBuilder ImageBuilder::report_size(bool report) && {
    options_.report_size = report;
    return std::move(*this);
}

ImageBuilder ImageBuilder::squash(bool squash) && {
    options_.squash = squash;
    return std::move(*this);
}

ImageBuilder ImageBuilder::jobs(std::size_t jobs) && {
    options_.jobs = jobs;
    return std::move(*this);
}

ImageBuilder ImageBuilder::cache(bool cache) && {
    options_.cache = cache;
    return std::move(*this);
}

ImageBuilder ImageBuilder::runtime(Runtime runtime) && {
    options_.runtime = runtime;
    return std::move(*this);
}

// Kept both in the options, from where nested builds inherit it, and in the executor.
ImageBuilder ImageBuilder::stop_token(std::stop_token stop) && {
    options_.stop = stop;
    executor_.stop = std::move(stop);
    return std::move(*this);
}

// Precedence: runtime template, then an explicit KImagefile, then a KImagefile in the context,
// then the Dockerfile option or context/Dockerfile. So a KImagefile in the context wins even over
// an explicitly set Dockerfile.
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

Result<Dockerfile> ImageBuilder::build_from_kimagefile(const std::filesystem::path& file) const {
    auto text = read_source(file);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    auto image = kimage::parse_kimagefile(*text);
    if (!image) {
        return std::unexpected(std::move(image.error()));
    }
    // The file's path goes along so that build directives can recognise a cycle through this same
    // KImagefile.
    return resolve_kimage(std::move(*image), file);
}

// A runtime named in the KImagefile replaces the rest of it, and a WASM image is refused.
// Otherwise each build directive is built first as a nested image and replaced by a base name, and
// only then is the KImage converted.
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
        // A build is identified by its canonical context and KImagefile, so two spellings of one
        // directory do not hide a cycle. Meeting one already in the lineage is a circular
        // dependency.
        const BuildInProgress self{.context = canonical_path(options_.context),
                                   .kimagefile = canonical_path(file)};
        if (std::ranges::find(lineage_.builds, self) != lineage_.builds.end()) {
            return std::unexpected(BuildError::CircularDependency{lineage_.names});
        }
        // The copy with this build appended goes down to nested builds; lineage_ itself is left
        // unchanged.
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
            // Clearing the directive leaves only the base for the converter to see.
            build.reset();
            return {};
        };
        // The top level is resolved before the named stages, which follow in the order the map
        // holds them. The first failure stops everything.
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

Result<std::string> ImageBuilder::nested_build(const std::string& name,
                                               const kimage::KBuildContext& directive,
                                               const BuildLineage& lineage) const {
    // names grows by one at each nesting level. Beyond kMaxNestingDepth, the chain is reported as
    // circular even when no build repeats.
    BuildLineage nested_lineage = lineage;
    nested_lineage.names.push_back(name);
    if (nested_lineage.names.size() > kMaxNestingDepth) {
        return std::unexpected(BuildError::CircularDependency{std::move(nested_lineage.names)});
    }
    std::filesystem::path context = nested_context(options_.context, directive);
    std::error_code error;
    // Existence is checked before containment, so a missing directory reports ContextRead rather
    // than PathEscape.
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
    // A named build file is checked on its own, since a file like "../x" could leave the context
    // while its directory stays inside.
    if (const auto* full = std::get_if<kimage::KBuildContext::Full>(&directive.kind);
        full && full->file) {
        if (auto inside = check_inside(context / *full->file, options_.context); !inside) {
            return std::unexpected(std::move(inside.error()));
        }
    }
    log::info(kBuilderLogTarget, "Building nested image for '{}' from context: {}", name,
              platform::path_to_display(context));
    // Derived from the stage name and this build's id, and returned to become the base name.
    const std::string image_name = nested_image_name(name, build_id_);

    // Going through create means buildah is looked up again and the nested context is checked for
    // existence again.
    auto created = ImageBuilder::create(context);
    if (!created) {
        return std::unexpected(std::move(created.error()));
    }
    ImageBuilder nested = std::move(*created);
    // Only a Full directive can name a build file or args. Without a file, the nested builder
    // picks its source from its own context as any build does.
    if (const auto* full = std::get_if<kimage::KBuildContext::Full>(&directive.kind)) {
        if (full->file) {
            std::filesystem::path file = context / *full->file;
            nested = names_kimagefile(*full->file) ? std::move(nested).kimagefile(std::move(file))
                                                   : std::move(nested).dockerfile(std::move(file));
        }
        nested = std::move(nested).build_args(full->args);
    }
    // Of the outer options, only the default registry, cache, jobs and stop token carry over.
    // Tags, push, target, format, runtime, auth and squash do not.
    if (options_.default_registry) {
        nested = std::move(nested).default_registry(*options_.default_registry);
    }
    nested = std::move(nested)
                 .tag(image_name)
                 .cache(options_.cache)
                 .jobs(options_.jobs)
                 .stop_token(options_.stop);
    // Set after the setters so the nested build's own directives are checked against this chain.
    nested.lineage_ = std::move(nested_lineage);

    // The nested build runs to completion before the outer build goes on. Any failure in it fails
    // the outer build.
    auto built = std::move(nested).build();
    if (!built) {
        return std::unexpected(std::move(built.error()));
    }
    log::info(kBuilderLogTarget, "Nested build for '{}' completed: {}", name, built->image_id);
    return image_name;
}

// A build file's own ignore file first, then the context's, as buildah looks for them.
std::optional<std::filesystem::path> ImageBuilder::find_ignore_file() const {
    std::vector<std::filesystem::path> candidates;
    // Own ignore files, such as "Dockerfile.dev.containerignore", are tried only when a Dockerfile
    // option is set and neither a runtime nor a KImagefile option is. In each pair,
    // .containerignore comes before .dockerignore.
    if (options_.dockerfile && !options_.runtime && !options_.kimagefile) {
        for (const char* suffix : {".containerignore", ".dockerignore"}) {
            std::filesystem::path own = *options_.dockerfile;
            own += suffix;
            candidates.push_back(std::move(own));
        }
    }
    candidates.push_back(options_.context / ".containerignore");
    candidates.push_back(options_.context / ".dockerignore");
    // The first candidate that is a regular file wins; none found means no ignore rules.
    for (std::filesystem::path& candidate : candidates) {
        if (is_file(candidate)) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

// A build argument no ARG of the built stages declares changes nothing: say so, as a typo in
// its name would otherwise go unnoticed.
void ImageBuilder::warn_unused_build_args(const Dockerfile& dockerfile,
                                          std::span<const Stage> stages) {
    // Declared names come from the global ARGs, the platform args and every ARG in the chosen
    // stages. ARGs in stages that are not built do not count.
    std::set<std::string> declared;
    for (const ArgInstruction& arg : dockerfile.global_args) {
        declared.insert(arg.name);
    }
    for (const auto& [name, value] : platform_args()) {
        declared.insert(name);
    }
    for (const Stage& stage : stages) {
        for (const Instruction& instruction : stage.instructions) {
            if (const auto* arg = instruction.get_if<Instruction::Arg>()) {
                declared.insert(arg->value.name);
            }
        }
    }
    std::vector<std::string> unused;
    for (const auto& [name, value] : options_.build_args) {
        if (!declared.contains(name)) {
            unused.push_back(name);
        }
    }
    if (unused.empty()) {
        return;
    }
    // Example: passing VERSON=1 when only ARG VERSION is declared gives "[VERSON]". The warning is
    // logged and also sent to the event stream as stderr output.
    const std::string text =
        fmt::format("one or more build args were not consumed: [{}]", fmt::join(unused, " "));
    log::warn(kBuilderLogTarget, "{}", text);
    send_event(options_.event_sender, Output{.line = "[Warning] " + text, .is_stderr = true});
}

// Wraps build_image with timing and events: a failure sends BuildFailed with the error's message,
// success fills build_time_ms and sends BuildComplete. steady_clock keeps wall-clock changes out
// of the timing.
Result<BuildResult> ImageBuilder::build() && {
    const auto started = std::chrono::steady_clock::now();
    const std::string context = platform::path_to_display(options_.context);
    const log::Span span(log::Level::Info, kBuilderLogTarget, "build", {{"context", context}});
    log::info(kBuilderLogTarget, "Starting build in context: {}", context);

    auto built = build_image();
    if (!built) {
        log::info(kBuilderLogTarget, "Build failed: {}", built.error());
        send_event(options_.event_sender, BuildFailed{.error = built.error().message()});
        return std::unexpected(std::move(built.error()));
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    built->build_time_ms = static_cast<std::uint64_t>(elapsed.count());
    send_event(
        options_.event_sender,
        BuildComplete{.image_id = built->image_id, .images = built->images, .size = built->size});
    log::info(kBuilderLogTarget, "Build completed in {}ms: {} with {} tags", built->build_time_ms,
              built->image_id, options_.tags.size());
    return built;
}

// Order: parse the source, choose stages for the target, resolve global args, create scratch
// space, warn about unused args, then plan and run.
Result<BuildResult> ImageBuilder::build_image() {
    auto dockerfile = resolve_source();
    if (!dockerfile) {
        return std::unexpected(std::move(dockerfile.error()));
    }
    log::debug(kBuilderLogTarget, "Parsed Dockerfile with {} stages", dockerfile->stages.size());
    auto stages = choose_stages(dockerfile->stages, options_.target);
    if (!stages) {
        return std::unexpected(std::move(stages.error()));
    }
    log::debug(kBuilderLogTarget, "Building {} stages", stages->size());
    // An empty selection is refused before any args are resolved or scratch space is created.
    if (stages->empty()) {
        return std::unexpected(
            BuildError::InvalidInstruction{.instruction = "build", .reason = "No stages to build"});
    }

    auto globals = GlobalArgs::resolve(dockerfile->global_args, options_.build_args);
    if (!globals) {
        return std::unexpected(std::move(globals.error()));
    }
    auto scratch = BuildScratch::create();
    if (!scratch) {
        return std::unexpected(std::move(scratch.error()));
    }
    warn_unused_build_args(*dockerfile, *stages);
    // outputs, dependencies and based_on_stage are computed only from the chosen stages.
    const BuildPlan plan{.dockerfile = *dockerfile,
                         .stages = *stages,
                         .outputs = stage_outputs(*stages),
                         .dependencies = stage_dependencies(*stages),
                         .based_on_stage = based_on_stages(*stages),
                         .globals = std::move(*globals),
                         .globals_in_every_stage = dockerfile->global_args_in_every_stage,
                         .ignore_file = find_ignore_file()};

    // The run is given the builder's executor and options, the scratch space and this build's id.
    BuildRun run(executor_, options_, *scratch, build_id_);
    auto image_id = run.build_image(plan);
    // Success or failure alike: the build's own containers and intermediate images go.
    run.remove_temporaries();
    // Pushing happens only on success and after temporaries are removed. A push failure replaces
    // the result with that error.
    if (image_id && options_.push) {
        if (auto pushed = run.push_tags(); !pushed) {
            image_id = std::unexpected(std::move(pushed.error()));
        }
    }
    // A stopped build leaves no image at all.
    if (!image_id && image_id.error().is<BuildError::Cancelled>()) {
        // Also reached when a stop arrives during the push, so a cancelled push removes the
        // committed image too.
        run.remove_final_image();
    }
    if (!image_id) {
        return std::unexpected(std::move(image_id.error()));
    }
    // images lists every tag, or the commit's name when there are none. size is looked up only
    // when asked for, and may still be absent.
    return BuildResult{.image_id = *image_id,
                       .tags = options_.tags,
                       .images = run.image_names(),
                       .size = options_.report_size ? run.image_size(*image_id) : std::nullopt};
}

}  // namespace kelvo::builder
