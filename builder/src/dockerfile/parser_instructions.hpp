#pragma once
// Conversion of the nodes inside a stage into instructions. Each gives an instruction,
// nothing (an instruction that is logged and skipped), or the error that ends the parse.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/dockerfile/syntax.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder::dockerfile {

using Converted = Result<std::optional<Instruction>>;

Converted convert_node(const syntax::LabelNode& node);
Converted convert_node(const syntax::RunNode& node);
Converted convert_node(const syntax::EntrypointNode& node);
Converted convert_node(const syntax::CmdNode& node);
Converted convert_node(const syntax::CopyNode& node);
Converted convert_node(const syntax::AddNode& node);
Converted convert_node(const syntax::EnvNode& node);
Converted convert_node(const syntax::OnbuildNode& node);
// WORKDIR, USER, STOPSIGNAL, SHELL, VOLUME, EXPOSE, HEALTHCHECK and MAINTAINER; any other
// word is refused as an unknown instruction.
Converted convert_node(const syntax::GenericNode& node);

// DockerfileParse "unknown instruction: FORM (did you mean FROM?)", the suggestion only when
// a known instruction is one or two edits away; the line is left to the caller.
BuildError unknown_instruction(std::string_view word);

ShellOrExec to_command(const syntax::CommandForm& form);

// The value of the first flag called exactly `name`.
std::optional<std::string> first_flag(const std::vector<syntax::Flag>& flags,
                                      std::string_view name);

BuildError invalid_instruction(std::string_view instruction, std::string reason);

// The words between runs of white space, every Unicode White_Space character counting; no
// empty words.
std::vector<std::string> split_white_space(std::string_view text);

// The value of a switch such as --link or a mount's "ro": empty (the switch given bare), 1, t,
// T, TRUE, true or True is on; 0, f, F, FALSE, false or False is off; anything else nothing.
std::optional<bool> read_switch(std::string_view value);

}  // namespace kelvo::builder::dockerfile
