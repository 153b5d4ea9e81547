// RUN: its flags, and the command text the shell gets when the command has heredocs.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

#include "parser_instructions.hpp"
#include "parser_run_mount.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// `text` in single quotes, as a shell reads it back.
std::string shell_quoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    return quoted + "'";
}

// A heredoc that is the whole command is the script itself. With a "#!" line the script is
// a program of its own: it is written to a temporary file, run, and removed, and its exit
// status is the command's. The heredoc's own delimiter can end the copy, since no line of
// the body is that delimiter.
std::string script_command(const syntax::Heredoc& heredoc) {
    auto body = heredoc.content();
    if (!body.starts_with("#!")) {
        return body;
    }
    const auto delimiter = shell_quoted(heredoc.delimiter);
    return fmt::format(
        "kelvo_script=$(mktemp) || exit\n"
        "cat > \"$kelvo_script\" <<{}\n"
        "{}{}\n"
        "chmod +x \"$kelvo_script\" && \"$kelvo_script\"\n"
        "kelvo_status=$?\n"
        "rm -f \"$kelvo_script\"\n"
        "exit $kelvo_status",
        delimiter, body, heredoc.delimiter);
}

// The shell reads heredocs itself: the command line, then every body and terminator line as
// written.
ShellOrExec run_command(const syntax::RunNode& node) {
    if (node.heredocs.empty()) {
        return to_command(node.command);
    }
    auto text = std::get<syntax::ContinuedText>(node.command).text();
    if (node.heredocs.size() == 1 && text == node.heredocs.front().marker) {
        return ShellOrExec::Shell{script_command(node.heredocs.front())};
    }
    for (const auto& heredoc : node.heredocs) {
        for (const auto& line : heredoc.lines) {
            text += '\n' + line;
        }
        text += '\n' + heredoc.terminator;
    }
    return ShellOrExec::Shell{std::move(text)};
}

template <typename Value>
Result<Value> read_choice(const syntax::Flag& flag,
                          std::initializer_list<std::pair<std::string_view, Value>> choices) {
    for (const auto& [name, value] : choices) {
        if (flag.value == name) {
            return value;
        }
    }
    return std::unexpected(
        invalid_instruction("RUN", fmt::format("invalid --{} value: {}", flag.name, flag.value)));
}

}  // namespace

Converted convert_node(const syntax::RunNode& node) {
    RunInstruction run{.command = run_command(node)};
    for (const auto& flag : node.flags) {
        if (flag.name == "mount") {
            auto mount = read_run_mount(flag.value);
            if (!mount) {
                return std::unexpected(std::move(mount.error()));
            }
            run.mounts.push_back(std::move(*mount));
        } else if (flag.name == "network") {
            auto network = read_choice<RunNetwork>(flag, {{"default", RunNetwork::Default},
                                                          {"none", RunNetwork::None},
                                                          {"host", RunNetwork::Host}});
            if (!network) {
                return std::unexpected(std::move(network.error()));
            }
            run.network = *network;
        } else if (flag.name == "security") {
            auto security = read_choice<RunSecurity>(
                flag, {{"sandbox", RunSecurity::Sandbox}, {"insecure", RunSecurity::Insecure}});
            if (!security) {
                return std::unexpected(std::move(security.error()));
            }
            run.security = *security;
        } else {
            return std::unexpected(
                invalid_instruction("RUN", fmt::format("unknown flag: --{}", flag.name)));
        }
    }
    return Instruction{Instruction::Run{std::move(run)}};
}

}  // namespace kelvo::builder::dockerfile
