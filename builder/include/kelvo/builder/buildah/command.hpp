#pragma once
// One invocation of the buildah tool, as a value: the constructors for every sub-command the
// build uses, and the one-line rendering shown in logs and errors.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder::buildah {

class AuthFile;

struct BuildahCommand {
    // Names the tool in the rendered line only; the executor starts the buildah it found.
    std::string program = "buildah";
    // The sub-command first, then its options and operands; each element is one argument.
    std::vector<std::string> args{};
    // Set on the child on top of the inherited environment.
    std::map<std::string, std::string> env{};

    static BuildahCommand subcommand(std::string name);
    static BuildahCommand from(std::string image);
    // "/bin/sh", "-c", `command` inside the container.
    static BuildahCommand run_shell(std::string container, std::string command);
    static BuildahCommand run_exec(std::string container, std::vector<std::string> argv);
    // A RUN with its history entry: "--env" per build argument, the network, one
    // "--mount=<options>" per mount ahead of the container, then the exec list or the shell-form
    // text behind `shell`.
    static BuildahCommand run(std::string container, const RunInstruction& run,
                              const std::vector<std::string>& shell, const StringMap& env);
    // Sources are taken from the build `context` unless `from` names a stage or image: buildah
    // then confines the copy to the context, so a relative source cannot resolve against our
    // own working directory and a symbolic link cannot reach outside the context. An absolute
    // source is a path in the context too. `ignore_file` excludes context files.
    static BuildahCommand copy(std::string container, const CopyInstruction& copy,
                               const std::filesystem::path& context,
                               const std::optional<std::filesystem::path>& ignore_file = {});
    // As `copy` from the context; URLs stay as written.
    static BuildahCommand add(std::string container, const AddInstruction& add,
                              const std::filesystem::path& context,
                              const std::optional<std::filesystem::path>& ignore_file = {});
    // Every file of `directory` (named by `names`) copied to `destination`: heredoc files, and
    // the empty directory that creates a missing working directory.
    static BuildahCommand copy_directory(std::string container,
                                         const std::filesystem::path& directory,
                                         const std::vector<std::string>& names,
                                         std::string destination,
                                         const std::optional<std::string>& chown = {},
                                         const std::optional<std::string>& chmod = {});
    static BuildahCommand config(std::string container, std::string flag, std::string value);
    // One config call setting several options, with a history entry when `add_history`.
    static BuildahCommand config(std::string container,
                                 const std::vector<std::pair<std::string, std::string>>& options,
                                 bool add_history);
    // The working container's settings as JSON: environment, shell, triggers.
    static BuildahCommand inspect_container(std::string container);
    // An image's settings and ids as JSON.
    static BuildahCommand inspect_image(std::string image);
    // Mounts the container's root file system and prints where.
    static BuildahCommand mount(std::string container);
    static BuildahCommand commit(std::string container, std::string image,
                                 std::optional<std::string> format, bool squash);
    // A commit to an image without a name: a container made from it then records its id, not
    // a name, as where it came from.
    static BuildahCommand commit_unnamed(std::string container, std::optional<std::string> format);
    static BuildahCommand tag(std::string image, std::string new_name);
    static BuildahCommand rm(std::string container);
    static BuildahCommand rm(std::vector<std::string> containers);
    static BuildahCommand rmi(std::string image);
    // Removes the image under every name it has.
    static BuildahCommand rmi_force(std::string image);
    // A push with the registry's default credentials.
    static BuildahCommand push(std::string image);
    // A push that logs in with the credentials in `auth`, which must outlive the command's run.
    static BuildahCommand push(std::string image, const AuthFile& auth);

    // The program and the arguments separated by spaces; an argument holding a space or a
    // double quote is written in double quotes with its quotes escaped. The value after
    // "--creds" shows only its user: "bob:***".
    std::string to_command_string() const;

    bool operator==(const BuildahCommand&) const = default;
};

// An ADD source that buildah fetches rather than reads from the context.
bool is_url(std::string_view source);

// The record form for trace logs, with the same credential masking:
// BuildahCommand { program: "buildah", args: ["from", "alpine"], env: {} }
std::string debug_text(const BuildahCommand& command);

}  // namespace kelvo::builder::buildah
