#pragma once
// The Dockerfile parser: the text of a Dockerfile or Containerfile to the build model.
//
// The syntax reader (syntax.hpp) gives instruction nodes; the conversion here turns them into
// global build arguments and stages, interpreting the instructions the reader leaves generic
// (ADD, WORKDIR, EXPOSE, VOLUME, SHELL, USER, STOPSIGNAL, HEALTHCHECK, ONBUILD, MAINTAINER).

#include <span>
#include <string_view>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/dockerfile/syntax.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder::dockerfile {

// The log target of the conversion's warnings.
inline constexpr std::string_view kParserLogTarget = "kelvo_builder::dockerfile::parser";

// Pure: reads no file and keeps nothing between calls. A text the reader refuses gives
// `DockerfileParse` at line 1 with the reader's message (its own text carries the position).
// Otherwise as `convert`.
Result<Dockerfile> parse(std::string_view text);

// ARGs before the first FROM become global arguments; every other instruction there is
// dropped. Malformed COPY, ADD, SHELL and EXPOSE give `InvalidInstruction`, the first one
// ending the conversion. ONBUILD and unknown instructions are logged as warnings and skipped.
// RUN flags such as --mount stay inside the command text; the parser makes no RUN mounts.
Result<Dockerfile> convert(std::span<const syntax::Node> nodes);

}  // namespace kelvo::builder::dockerfile
