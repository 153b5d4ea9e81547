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
Converted convert_node(const syntax::EnvNode& node);
// ADD, WORKDIR, USER, STOPSIGNAL, SHELL, VOLUME, EXPOSE, HEALTHCHECK, MAINTAINER, ONBUILD and
// words the parser does not know.
Converted convert_node(const syntax::GenericNode& node);

// The value of the first flag called exactly `name`.
std::optional<std::string> first_flag(const std::vector<syntax::Flag>& flags,
                                      std::string_view name);

}  // namespace kelvo::builder::dockerfile
