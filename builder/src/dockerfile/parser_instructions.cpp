/*
 * Converts the LABEL, ENTRYPOINT, CMD, ENV and ONBUILD nodes into Instruction values, and holds
 * helpers that the other instruction readers call: command-form conversion, first-flag lookup, the
 * InvalidInstruction builder, Unicode white-space splitting and switch reading. Every convert_node
 * returns a Converted, whose error ends the parse and whose empty optional marks a skipped
 * instruction. ONBUILD visits its trigger node and sends it back through the matching
 * convert_node, refusing FROM, ONBUILD and MAINTAINER as triggers.
 */
#include "parser_instructions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/platform/unicode_text.hpp"
#include "kelvo/platform/utf8.hpp"
#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

BuildError refused(std::string_view trigger) {
    return invalid_instruction("ONBUILD", fmt::format("ONBUILD cannot trigger {}", trigger));
}

Converted convert_trigger(const syntax::NodeKind& trigger) {
    // Each trigger kind takes the path it would take as an instruction of its own, except the
    // refused ones; ARG is built here from the node's name and value, and the generic lambda needs
    // a convert_node overload for every remaining kind.
    return std::visit(
        Overloaded{
            [](const syntax::FromNode&) -> Converted { return std::unexpected(refused("FROM")); },
            [](const syntax::OnbuildNode&) -> Converted {
                return std::unexpected(refused("ONBUILD"));
            },
            [](const syntax::ArgNode& arg) -> Converted {
                return Instruction{Instruction::Arg{ArgInstruction{arg.name, arg.value}}};
            },
            [](const syntax::GenericNode& node) -> Converted {
                if (syntax::ascii_upper(node.word) == "MAINTAINER") {
                    return std::unexpected(refused("MAINTAINER"));
                }
                return convert_node(node);
            },
            [](const auto& node) { return convert_node(node); },
        },
        trigger);
}

}  // namespace

ShellOrExec to_command(const syntax::CommandForm& form) {
    // Exec form keeps its argument list; otherwise the form must hold ContinuedText, whose joined
    // text becomes the shell command.
    if (const auto* exec = std::get_if<syntax::ExecForm>(&form)) {
        return ShellOrExec::Exec{exec->arguments};
    }
    return ShellOrExec::Shell{std::get<syntax::ContinuedText>(form).text()};
}

std::optional<std::string> first_flag(const std::vector<syntax::Flag>& flags,
                                      std::string_view name) {
    const auto flag =
        std::ranges::find_if(flags, [&](const syntax::Flag& f) { return f.name == name; });
    // The first match wins; later flags with the same name are ignored here.
    return flag == flags.end() ? std::nullopt : std::optional(flag->value);
}

BuildError invalid_instruction(std::string_view instruction, std::string reason) {
    return BuildError::InvalidInstruction{std::string(instruction), std::move(reason)};
}

Converted convert_node(const syntax::LabelNode& node) {
    StringMap labels;
    for (const auto& pair : node.pairs) {
        // insert_or_assign lets a later pair with the same name replace an earlier one.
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
        // A repeated key keeps its last value, as with labels.
        env.vars.insert_or_assign(pair.key, pair.value.text());
    }
    return Instruction{Instruction::Env{std::move(env)}};
}

std::vector<std::string> split_white_space(std::string_view text) {
    std::vector<std::string> words;
    std::size_t offset = 0;
    std::size_t word_start = 0;
    bool in_word = false;
    while (offset < text.size()) {
        const auto decoded = platform::decode_utf8(text.substr(offset));
        const bool white = decoded.valid && platform::is_white_space(decoded.code_point);
        if (white && in_word) {
            words.emplace_back(text.substr(word_start, offset - word_start));
        } else if (!white && !in_word) {
            word_start = offset;
        }
        in_word = !white;
        offset += decoded.length;
    }
    if (in_word) {
        words.emplace_back(text.substr(word_start));
    }
    return words;
}

std::optional<bool> read_switch(std::string_view value) {
    constexpr std::array<std::string_view, 7> kOn = {"", "1", "t", "T", "TRUE", "true", "True"};
    constexpr std::array<std::string_view, 6> kOff = {"0", "f", "F", "FALSE", "false", "False"};
    // Matching is exact and case-sensitive: "TRUE" and "True" are on, but "tRUE" is neither.
    if (std::ranges::find(kOn, value) != kOn.end()) {
        return true;
    }
    if (std::ranges::find(kOff, value) != kOff.end()) {
        return false;
    }
    return std::nullopt;
}

// A trigger the parser does not know is skipped with its warning, and the ONBUILD with it.
Converted convert_node(const syntax::OnbuildNode& node) {
    auto trigger = convert_trigger(node.trigger->kind);
    // An error, or an empty optional for a skipped trigger, is passed up unchanged.
    if (!trigger || !*trigger) {
        return trigger;
    }
    return Instruction{Instruction::Onbuild{std::move(**trigger), node.text}};
}

}  // namespace kelvo::builder::dockerfile
