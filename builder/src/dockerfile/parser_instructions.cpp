#include "parser_instructions.hpp"

#include <algorithm>
#include <utility>

namespace kelvo::builder::dockerfile {

ShellOrExec to_command(const syntax::CommandForm& form) {
    if (const auto* exec = std::get_if<syntax::ExecForm>(&form)) {
        return ShellOrExec::Exec{exec->arguments};
    }
    return ShellOrExec::Shell{std::get<syntax::ContinuedText>(form).text()};
}

std::optional<std::string> first_flag(const std::vector<syntax::Flag>& flags,
                                      std::string_view name) {
    const auto flag =
        std::ranges::find_if(flags, [&](const syntax::Flag& f) { return f.name == name; });
    return flag == flags.end() ? std::nullopt : std::optional(flag->value);
}

BuildError invalid_instruction(std::string_view instruction, std::string reason) {
    return BuildError::InvalidInstruction{std::string(instruction), std::move(reason)};
}

Converted convert_node(const syntax::LabelNode& node) {
    StringMap labels;
    for (const auto& pair : node.pairs) {
        labels.insert_or_assign(pair.name, pair.value);
    }
    return Instruction{Instruction::Label{std::move(labels)}};
}

Converted convert_node(const syntax::EntrypointNode& node) {
    return Instruction{Instruction::Entrypoint{to_command(node.command)}};
}

Converted convert_node(const syntax::CmdNode& node) {
    return Instruction{Instruction::Cmd{to_command(node.command)}};
}

Converted convert_node(const syntax::EnvNode& node) {
    EnvInstruction env;
    for (const auto& pair : node.pairs) {
        env.vars.insert_or_assign(pair.key, pair.value.text());
    }
    return Instruction{Instruction::Env{std::move(env)}};
}

}  // namespace kelvo::builder::dockerfile
