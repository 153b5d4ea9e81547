// Constructors of buildah invocations.

#include "kelvo/builder/buildah/command.hpp"

#include <system_error>
#include <utility>

#include "kelvo/builder/buildah/auth_file.hpp"
#include "kelvo/builder/dockerfile/run_mount.hpp"

namespace kelvo::builder::buildah {

namespace {

// Appends the flag and its value as two separate arguments, and only when a value is present. An
// absent option leaves args unchanged.
void add_option(std::vector<std::string>& args, std::string_view flag,
                const std::optional<std::string>& value) {
    if (value) {
        args.emplace_back(flag);
        args.push_back(*value);
    }
}

// Falls back to the path exactly as given when std::filesystem::absolute reports an error, so
// building a command never fails here.
std::filesystem::path absolute_or_given(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

// buildah confines a copy to --contextdir but only accepts sources given as paths under it;
// an absolute source means a path in the context, as in every Dockerfile.
void add_context_sources(std::vector<std::string>& args, std::string container,
                         const std::vector<std::string>& sources,
                         const std::filesystem::path& context,
                         const std::optional<std::filesystem::path>& ignore_file) {
    // The context is made absolute first, so every source joined under it below is absolute as
    // well when that succeeds.
    const std::filesystem::path root = absolute_or_given(context);
    args.emplace_back("--contextdir");
    args.push_back(root.string());
    if (ignore_file) {
        args.emplace_back("--ignorefile");
        args.push_back(absolute_or_given(*ignore_file).string());
    }
    // The container is placed after --contextdir and --ignorefile and before the sources.
    args.push_back(std::move(container));
    for (const std::string& source : sources) {
        // URLs pass through untouched. Any other source loses its root through relative_path and
        // is joined under the context. For example, with context /ctx, both /etc/app.conf and
        // etc/app.conf become /ctx/etc/app.conf.
        args.push_back(is_url(source)
                           ? source
                           : (root / std::filesystem::path(source).relative_path()).string());
    }
}

// Exec form appends its words directly as the argv. Shell form appends the given shell words, then
// the whole command string as one final argument.
void add_shell_or_exec(std::vector<std::string>& args, const ShellOrExec& command,
                       const std::vector<std::string>& shell) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&command.kind)) {
        args.insert(args.end(), exec->value.begin(), exec->value.end());
    } else {
        args.insert(args.end(), shell.begin(), shell.end());
        args.push_back(std::get<ShellOrExec::Shell>(command.kind).value);
    }
}

}  // namespace

// Only these three prefixes count as remote. Any other source, whatever its scheme, is treated as
// a context path by add_context_sources.
bool is_url(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://") ||
           source.starts_with("git@");
}

BuildahCommand BuildahCommand::subcommand(std::string name) {
    return {.args = {std::move(name)}};
}

BuildahCommand BuildahCommand::from(std::string image) {
    return {.args = {"from", std::move(image)}};
}

// The command reaches /bin/sh -c as a single argument. The "--" keeps words of the command that
// start with '-' from being read as buildah options.
BuildahCommand BuildahCommand::run_shell(std::string container, std::string command) {
    return {.args = {"run", std::move(container), "--", "/bin/sh", "-c", std::move(command)}};
}

// Unlike run_shell, no shell is involved: the argv elements are moved in after "--" and run
// directly.
BuildahCommand BuildahCommand::run_exec(std::string container, std::vector<std::string> argv) {
    BuildahCommand command{.args = {"run", std::move(container), "--"}};
    command.args.insert(command.args.end(), std::make_move_iterator(argv.begin()),
                        std::make_move_iterator(argv.end()));
    return command;
}

BuildahCommand BuildahCommand::run(std::string container, const RunInstruction& run,
                                   const std::vector<std::string>& shell, const StringMap& env) {
    // Environment pairs become separate --env NAME=VALUE arguments, in the StringMap's iteration
    // order.
    BuildahCommand command{.args = {"run", "--add-history"}};
    for (const auto& [name, value] : env) {
        command.args.emplace_back("--env");
        command.args.push_back(name + "=" + value);
    }
    // Only None and Host produce a --network flag. Any other RunNetwork value adds no flag at all.
    if (run.network == RunNetwork::None) {
        command.args.insert(command.args.end(), {"--network", "none"});
    } else if (run.network == RunNetwork::Host) {
        command.args.insert(command.args.end(), {"--network", "host"});
    }
    for (const RunMount& mount : run.mounts) {
        // Each mount is written as one --mount=SPEC argument, joined with '=' rather than split
        // into two words.
        command.args.push_back("--mount=" + mount.mount_spec());
    }
    // All run options are placed before the container, and "--" then marks where the command
    // begins.
    command.args.push_back(std::move(container));
    command.args.emplace_back("--");
    add_shell_or_exec(command.args, run.command, shell);
    return command;
}

BuildahCommand BuildahCommand::copy(std::string container, const CopyInstruction& copy,
                                    const std::filesystem::path& context,
                                    const std::optional<std::filesystem::path>& ignore_file) {
    BuildahCommand command{.args = {"copy", "--quiet", "--add-history"}};
    add_option(command.args, "--from", copy.from);
    add_option(command.args, "--chown", copy.chown);
    add_option(command.args, "--chmod", copy.chmod);
    // Only a COPY without --from resolves its sources against the context and passes the ignore
    // file. With --from, both context and ignore_file go unused.
    if (copy.from) {
        // Sources are paths inside the stage or image named by --from.
        command.args.push_back(std::move(container));
        command.args.insert(command.args.end(), copy.sources.begin(), copy.sources.end());
    } else {
        add_context_sources(command.args, std::move(container), copy.sources, context, ignore_file);
    }
    // The destination is always the last argument, after every source.
    command.args.push_back(copy.destination);
    return command;
}

BuildahCommand BuildahCommand::add(std::string container, const AddInstruction& add,
                                   const std::filesystem::path& context,
                                   const std::optional<std::filesystem::path>& ignore_file) {
    BuildahCommand command{.args = {"add", "--quiet", "--add-history"}};
    add_option(command.args, "--chown", add.chown);
    add_option(command.args, "--chmod", add.chmod);
    // ADD has no --from, so its sources always go through the context, where URLs pass through
    // unchanged.
    add_context_sources(command.args, std::move(container), add.sources, context, ignore_file);
    command.args.push_back(add.destination);
    return command;
}

BuildahCommand BuildahCommand::copy_directory(std::string container,
                                              const std::filesystem::path& directory,
                                              const std::vector<std::string>& names,
                                              std::string destination,
                                              const std::optional<std::string>& chown,
                                              const std::optional<std::string>& chmod) {
    // Unlike copy and add, no --add-history is passed, so this copy leaves no history entry.
    BuildahCommand command{.args = {"copy", "--quiet"}};
    add_option(command.args, "--chown", chown);
    add_option(command.args, "--chmod", chmod);
    command.args.emplace_back("--contextdir");
    command.args.push_back(directory.string());
    command.args.push_back(std::move(container));
    // With no names, the whole directory is the single source. Otherwise each name is joined under
    // it: directory /tmp/x with names a and b gives /tmp/x/a and /tmp/x/b.
    if (names.empty()) {
        command.args.push_back(directory.string());
    }
    for (const std::string& name : names) {
        command.args.push_back((directory / name).string());
    }
    command.args.push_back(std::move(destination));
    return command;
}

// One option per command, in the order config, flag, value, container, with no history entry.
BuildahCommand BuildahCommand::config(std::string container, std::string flag, std::string value) {
    return {.args = {"config", std::move(flag), std::move(value), std::move(container)}};
}

BuildahCommand BuildahCommand::config(
    std::string container, const std::vector<std::pair<std::string, std::string>>& options,
    bool add_history) {
    // Pairs are appended in the vector's order as flag then value. Duplicate flags are passed on
    // as given.
    BuildahCommand command{.args = {"config"}};
    if (add_history) {
        command.args.emplace_back("--add-history");
    }
    for (const auto& [flag, value] : options) {
        command.args.push_back(flag);
        command.args.push_back(value);
    }
    command.args.push_back(std::move(container));
    return command;
}

BuildahCommand BuildahCommand::inspect_container(std::string container) {
    return {.args = {"inspect", "--type", "container", std::move(container)}};
}

BuildahCommand BuildahCommand::inspect_image(std::string image) {
    return {.args = {"inspect", "--type", "image", std::move(image)}};
}

BuildahCommand BuildahCommand::mount(std::string container) {
    return {.args = {"mount", std::move(container)}};
}

// --format appears only when given and --squash only when requested. Both precede the container,
// and the image name comes last.
BuildahCommand BuildahCommand::commit(std::string container, std::string image,
                                      std::optional<std::string> format, bool squash) {
    BuildahCommand command{.args = {"commit"}};
    add_option(command.args, "--format", format);
    if (squash) {
        command.args.emplace_back("--squash");
    }
    command.args.push_back(std::move(container));
    command.args.push_back(std::move(image));
    return command;
}

// Like commit, but without an image name or --squash, so only the container follows the options.
BuildahCommand BuildahCommand::commit_unnamed(std::string container,
                                              std::optional<std::string> format) {
    BuildahCommand command{.args = {"commit"}};
    add_option(command.args, "--format", format);
    command.args.push_back(std::move(container));
    return command;
}

BuildahCommand BuildahCommand::tag(std::string image, std::string new_name) {
    return {.args = {"tag", std::move(image), std::move(new_name)}};
}

BuildahCommand BuildahCommand::rm(std::string container) {
    return {.args = {"rm", std::move(container)}};
}

// An empty vector yields a bare "rm" with no container arguments.
BuildahCommand BuildahCommand::rm(std::vector<std::string> containers) {
    BuildahCommand command{.args = {"rm"}};
    command.args.insert(command.args.end(), std::make_move_iterator(containers.begin()),
                        std::make_move_iterator(containers.end()));
    return command;
}

BuildahCommand BuildahCommand::rmi(std::string image) {
    return {.args = {"rmi", std::move(image)}};
}

BuildahCommand BuildahCommand::rmi_force(std::string image) {
    return {.args = {"rmi", "--force", std::move(image)}};
}

BuildahCommand BuildahCommand::push(std::string image) {
    return {.args = {"push", std::move(image)}};
}

// buildah push refuses options written after the image.
BuildahCommand BuildahCommand::push(std::string image, const AuthFile& auth) {
    // Only the AuthFile's path enters the arguments, so no credential text appears in args or in
    // their logged forms.
    return {.args = {"push", "--authfile", auth.path().string(), std::move(image)}};
}

}  // namespace kelvo::builder::buildah
