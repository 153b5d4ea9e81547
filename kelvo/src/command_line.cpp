/*
 * Parses the command line with CLI11 into one Request alternative. One parser holds the build,
 * validate, runtimes and cache prune subcommands, each filling local variables. After parsing, the
 * chosen subcommand decides which request is built, and checks spanning several options run then.
 * Help and version return an EarlyExit with status 0. Parse errors and failed checks return usage
 * errors with status 2.
 */
#include "command_line.hpp"

#include <CLI/CLI.hpp>
#include <kelvo/builder/dockerfile/duration.hpp>
#include <map>

namespace kelvo::tool {
namespace {

constexpr std::string_view version = "kelvo 0.1.0";

// Usage errors print nothing on stdout and always exit with 2.
EarlyExit usage_error(const CLI::App& app, const std::string& problem) {
    return EarlyExit{
        .status = 2,
        .out = {},
        .err = "error: " + problem + "\n\nUsage: " + app.get_name() +
               " <build|validate|runtimes|cache> [OPTIONS]\n\nFor more information, try "
               "'--help'.\n"};
}

// A runtime name given on the command line, or the usage error naming it.
std::expected<std::optional<builder::Runtime>, std::string> runtime_named(
    const std::optional<std::string>& name) {
    // No name is success with nullopt, not an error.
    if (!name) {
        return std::nullopt;
    }
    if (auto runtime = builder::find_runtime(*name)) {
        return runtime;
    }
    return std::unexpected("unknown runtime '" + *name + "' (see 'kelvo runtimes')");
}

// Credentials come either from the user name and standard input or from an auth file.
std::optional<std::string> credentials_problem(const BuildRequest& build) {
    // Either both or neither: --password-stdin alone or --username alone fails here. Checks run in
    // order and the first problem is the one reported.
    if (build.password_stdin != build.username.has_value()) {
        return "--username and --password-stdin go together";
    }
    if (build.username && build.authfile) {
        return "--username and --authfile exclude each other";
    }
    // Credentials without --push are refused, and --push needs at least one tag.
    if ((build.username || build.authfile) && !build.push) {
        return "credentials are only for --push";
    }
    if (build.push && build.tags.empty()) {
        return "--push needs a --tag to push to";
    }
    return std::nullopt;
}

}  // namespace

std::expected<Request, EarlyExit> parse_command_line(int argc, const char* const* argv) {
    CLI::App app{"Builds container images with buildah, from scripts and CI", "kelvo"};
    // Exactly one top-level subcommand; none, or a second one, is a ParseError.
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", std::string(version));

    BuildRequest build;
    std::optional<std::string> build_runtime;
    // The positional CONTEXT is optional, so the build context is "." unless given.
    std::string context = ".";
    std::string progress = "auto";
    auto* build_command = app.add_subcommand("build", "Build an image from a build file");
    build_command->add_option("CONTEXT", context, "Build context directory (default: .)");
    build_command->add_option("-f,--file", build.file,
                              "Dockerfile, Containerfile or KImagefile to build");
    // One value per occurrence, so a context after a repeatable option stays the context.
    build_command->add_option("-t,--tag", build.tags, "Name the image (repeatable)")
        ->allow_extra_args(false);
    build_command
        ->add_option("--build-arg", build.build_args,
                     "KEY=VALUE, or KEY to take the value from the environment")
        ->allow_extra_args(false);
    build_command->add_option("--target", build.target, "The last stage to build");
    build_command
        ->add_option("--jobs", build.jobs,
                     "Stages that do not depend on each other run at once, at most this many "
                     "(default: one per core; 1 runs them in order)")
        ->check(CLI::PositiveNumber);
    build_command->add_option("--format", build.format, "Image format: oci or docker")
        ->check(CLI::IsMember({"oci", "docker"}));
    build_command->add_option("--runtime", build_runtime, "Build from a built-in runtime template");
    build_command->add_option("--progress", progress, "Progress output: auto, plain or json")
        ->check(CLI::IsMember({"auto", "plain", "json"}));

    bool no_cache = false;
    build_command->add_flag("--no-cache", no_cache,
                            "Run every step, without reusing or storing results of earlier builds");
    build_command->add_flag("--push", build.push, "Push the image to every tag's registry");
    build_command->add_option("--username", build.username, "Registry user name for --push");
    build_command->add_flag("--password-stdin", build.password_stdin,
                            "Read the registry password from standard input");
    build_command->add_option("--authfile", build.authfile,
                              "Registry auth file for --push (default: REGISTRY_AUTH_FILE)");

    ValidateRequest validate;
    auto* validate_command =
        app.add_subcommand("validate", "Check build files without building them");
    validate_command->add_option("FILE", validate.files, "Build files to check")->required();

    std::optional<std::string> runtime_name;
    auto* runtimes_command = app.add_subcommand(
        "runtimes", "List the runtime templates, or print the Dockerfile of one");
    runtimes_command->add_option("NAME", runtime_name, "Runtime whose Dockerfile to print");

    std::optional<std::string> older_than;
    auto* cache_command = app.add_subcommand("cache", "Manage the build cache");
    cache_command->require_subcommand(1);
    auto* prune_command =
        cache_command->add_subcommand("prune", "Remove the images the build cache keeps");
    prune_command->add_option("--older-than", older_than,
                              "Only those created longer ago than this, e.g. 24h or 90m");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success&) {
        std::string out;
        if (app.get_option("--version")->count() > 0) {
            out = std::string(version) + "\n";
        } else {
            // The innermost subcommand named: "kelvo cache prune --help" helps with prune.
            const CLI::App* chosen = &app;
            // get_subcommands lists only the subcommands that were parsed, so this ends at the
            // deepest one given.
            while (!chosen->get_subcommands().empty()) {
                chosen = chosen->get_subcommands().front();
            }
            out = chosen->help();
        }
        return std::unexpected(EarlyExit{.status = 0, .out = std::move(out), .err = {}});
    } catch (const CLI::ParseError& error) {
        return std::unexpected(usage_error(app, error.what()));
    }

    // validate, cache and runtimes are checked in turn. Since one subcommand is required, falling
    // through means build.
    if (*validate_command) {
        return validate;
    }
    if (*cache_command) {
        CachePruneRequest prune;
        if (older_than) {
            const auto age = builder::dockerfile::parse_duration(*older_than);
            // Negative durations are refused as well as ones that do not parse.
            if (!age || *age < std::chrono::seconds(0)) {
                return std::unexpected(usage_error(
                    app, "invalid --older-than '" + *older_than + "' (a duration such as 24h)"));
            }
            // The age is truncated to whole seconds, e.g. 90m becomes 5400 seconds.
            prune.older_than = std::chrono::duration_cast<std::chrono::seconds>(*age);
        }
        return prune;
    }
    if (*runtimes_command) {
        auto runtime = runtime_named(runtime_name);
        if (!runtime) {
            return std::unexpected(usage_error(app, runtime.error()));
        }
        return RuntimesRequest{.runtime = *runtime};
    }
    auto runtime = runtime_named(build_runtime);
    if (!runtime) {
        return std::unexpected(usage_error(app, runtime.error()));
    }
    if (auto problem = credentials_problem(build)) {
        return std::unexpected(usage_error(app, *problem));
    }
    static const std::map<std::string, ProgressMode> modes{
        {"auto", ProgressMode::Auto}, {"plain", ProgressMode::Plain}, {"json", ProgressMode::Json}};
    build.context = context;
    build.runtime = *runtime;
    // at() cannot throw, because IsMember allows only these three values for --progress.
    build.progress = modes.at(progress);
    // The cache is on unless --no-cache was given.
    build.cache = !no_cache;
    return build;
}

}  // namespace kelvo::tool
