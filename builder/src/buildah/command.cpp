// Constructors of buildah invocations.

#include "kelvo/builder/buildah/command.hpp"

#include <system_error>
#include <utility>

#include "kelvo/builder/buildah/auth_file.hpp"
#include "kelvo/builder/dockerfile/run_mount.hpp"

namespace kelvo::builder::buildah {

namespace {

void add_option(std::vector<std::string>& args, std::string_view flag,
                const std::optional<std::string>& value) {
    if (value) {
        args.emplace_back(flag);
        args.push_back(*value);
    }
}

bool is_url(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://") ||
           source.starts_with("git@");
}

// buildah confines a copy to --contextdir but only accepts sources given as paths under it.
void add_context_sources(std::vector<std::string>& args, std::string container,
                         const std::vector<std::string>& sources,
                         const std::filesystem::path& context) {
    std::error_code error;
    std::filesystem::path root = std::filesystem::absolute(context, error);
    if (error) {
        root = context;
    }
    args.emplace_back("--contextdir");
    args.push_back(root.string());
    args.push_back(std::move(container));
    for (const std::string& source : sources) {
        args.push_back(source.starts_with('/') || is_url(source) ? source
                                                                 : (root / source).string());
    }
}

void add_shell_or_exec(std::vector<std::string>& args, const ShellOrExec& command) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&command.kind)) {
        args.insert(args.end(), exec->value.begin(), exec->value.end());
    } else {
        args.insert(args.end(),
                    {"/bin/sh", "-c", std::get<ShellOrExec::Shell>(command.kind).value});
    }
}

}  // namespace

BuildahCommand BuildahCommand::subcommand(std::string name) {
    return {.args = {std::move(name)}};
}

BuildahCommand BuildahCommand::from(std::string image) {
    return {.args = {"from", std::move(image)}};
}

BuildahCommand BuildahCommand::run_shell(std::string container, std::string command) {
    return {.args = {"run", std::move(container), "--", "/bin/sh", "-c", std::move(command)}};
}

BuildahCommand BuildahCommand::run_exec(std::string container, std::vector<std::string> argv) {
    BuildahCommand command{.args = {"run", std::move(container), "--"}};
    command.args.insert(command.args.end(), std::make_move_iterator(argv.begin()),
                        std::make_move_iterator(argv.end()));
    return command;
}

BuildahCommand BuildahCommand::run_with_mounts(std::string container, const RunInstruction& run) {
    BuildahCommand command{.args = {"run"}};
    for (const RunMount& mount : run.mounts) {
        command.args.push_back("--mount=" + mount.mount_spec());
    }
    command.args.push_back(std::move(container));
    command.args.emplace_back("--");
    add_shell_or_exec(command.args, run.command);
    return command;
}

BuildahCommand BuildahCommand::copy(std::string container, const CopyInstruction& copy,
                                    const std::filesystem::path& context) {
    BuildahCommand command{.args = {"copy"}};
    add_option(command.args, "--from", copy.from);
    add_option(command.args, "--chown", copy.chown);
    add_option(command.args, "--chmod", copy.chmod);
    if (copy.from) {
        // Sources are paths inside the stage or image named by --from.
        command.args.push_back(std::move(container));
        command.args.insert(command.args.end(), copy.sources.begin(), copy.sources.end());
    } else {
        add_context_sources(command.args, std::move(container), copy.sources, context);
    }
    command.args.push_back(copy.destination);
    return command;
}

BuildahCommand BuildahCommand::add(std::string container, const AddInstruction& add,
                                   const std::filesystem::path& context) {
    BuildahCommand command{.args = {"add"}};
    add_option(command.args, "--chown", add.chown);
    add_option(command.args, "--chmod", add.chmod);
    add_context_sources(command.args, std::move(container), add.sources, context);
    command.args.push_back(add.destination);
    return command;
}

BuildahCommand BuildahCommand::config(std::string container, std::string flag, std::string value) {
    return {.args = {"config", std::move(flag), std::move(value), std::move(container)}};
}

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

BuildahCommand BuildahCommand::tag(std::string image, std::string new_name) {
    return {.args = {"tag", std::move(image), std::move(new_name)}};
}

BuildahCommand BuildahCommand::rm(std::string container) {
    return {.args = {"rm", std::move(container)}};
}

BuildahCommand BuildahCommand::rmi(std::string image) {
    return {.args = {"rmi", std::move(image)}};
}

BuildahCommand BuildahCommand::push(std::string image) {
    return {.args = {"push", std::move(image)}};
}

// buildah push refuses options written after the image.
BuildahCommand BuildahCommand::push(std::string image, const AuthFile& auth) {
    return {.args = {"push", "--authfile", auth.path().string(), std::move(image)}};
}

}  // namespace kelvo::builder::buildah
