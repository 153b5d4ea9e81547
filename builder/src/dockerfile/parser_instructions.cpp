#include "parser_instructions.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvo::builder::dockerfile {
namespace {

ShellOrExec to_command(const syntax::CommandForm& form) {
    if (const auto* exec = std::get_if<syntax::ExecForm>(&form)) {
        return ShellOrExec::Exec{exec->arguments};
    }
    return ShellOrExec::Shell{std::get<syntax::ContinuedText>(form).text()};
}

// "--link" and "--link=true" link; the false spellings of a boolean flag do not.
bool is_set(const std::string& value) {
    constexpr std::array<std::string_view, 6> kFalse = {"false", "False", "FALSE", "f", "F", "0"};
    return std::ranges::find(kFalse, value) == kFalse.end();
}

}  // namespace

std::optional<std::string> first_flag(const std::vector<syntax::Flag>& flags,
                                      std::string_view name) {
    const auto flag =
        std::ranges::find_if(flags, [&](const syntax::Flag& f) { return f.name == name; });
    return flag == flags.end() ? std::nullopt : std::optional(flag->value);
}

Converted convert_node(const syntax::LabelNode& node) {
    StringMap labels;
    for (const auto& pair : node.pairs) {
        labels.insert_or_assign(pair.name, pair.value);
    }
    return Instruction{Instruction::Label{std::move(labels)}};
}

Converted convert_node(const syntax::RunNode& node) {
    return Instruction{Instruction::Run{RunInstruction{to_command(node.command)}}};
}

Converted convert_node(const syntax::EntrypointNode& node) {
    return Instruction{Instruction::Entrypoint{to_command(node.command)}};
}

Converted convert_node(const syntax::CmdNode& node) {
    return Instruction{Instruction::Cmd{to_command(node.command)}};
}

Converted convert_node(const syntax::CopyNode& node) {
    if (node.paths.size() < 2) {
        return std::unexpected(BuildError::InvalidInstruction{
            "COPY", "COPY requires at least one source and a destination"});
    }
    const auto link = first_flag(node.flags, "link");
    CopyInstruction copy{
        .sources = {node.paths.begin(), node.paths.end() - 1},
        .destination = node.paths.back(),
        .from = first_flag(node.flags, "from"),
        .chown = first_flag(node.flags, "chown"),
        .chmod = first_flag(node.flags, "chmod"),
        .link = link && is_set(*link),
    };
    return Instruction{Instruction::Copy{std::move(copy)}};
}

Converted convert_node(const syntax::EnvNode& node) {
    EnvInstruction env;
    for (const auto& pair : node.pairs) {
        env.vars.insert_or_assign(pair.key, pair.value.text());
    }
    return Instruction{Instruction::Env{std::move(env)}};
}

}  // namespace kelvo::builder::dockerfile
