// ONBUILD: the trigger, converted as an instruction of its own.

#include <fmt/format.h>

#include <string>
#include <utility>

#include "kelvo/builder/alternative.hpp"
#include "parser_instructions.hpp"
#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// Every refused trigger becomes an ONBUILD InvalidInstruction naming the trigger word.
BuildError refused(std::string_view trigger) {
    return invalid_instruction("ONBUILD", fmt::format("ONBUILD cannot trigger {}", trigger));
}

// FROM, a nested ONBUILD and MAINTAINER are refused; ARG is built directly from its name and
// value, and every other kind goes to its own convert_node, so the trigger is checked as it would
// be alone.
Converted convert_trigger(const syntax::NodeKind& trigger) {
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

// A trigger the parser does not know is skipped with its warning, and the ONBUILD with it.
Converted convert_node(const syntax::OnbuildNode& node) {
    auto trigger = convert_trigger(node.trigger->kind);
    // Errors and skipped triggers return as they are; only a converted trigger is wrapped,
    // together with node.text.
    if (!trigger || !*trigger) {
        return trigger;
    }
    return Instruction{Instruction::Onbuild{std::move(**trigger), node.text}};
}

}  // namespace kelvo::builder::dockerfile
