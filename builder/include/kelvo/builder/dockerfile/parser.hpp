#pragma once
// The Dockerfile parser: the text of a Dockerfile or Containerfile to the build model.
//
// The syntax reader (syntax.hpp) gives instruction nodes; the conversion here turns them into
// global build arguments and stages, reading flags and interpreting the instructions the
// reader leaves generic (WORKDIR, EXPOSE, VOLUME, SHELL, USER, STOPSIGNAL, HEALTHCHECK,
// MAINTAINER). Variable references stay as written: the build expands them.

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
// dropped. A FROM naming an earlier stage, by its name or its index, bases the stage on that
// stage. An unknown flag, mount type or option, a bad value, or a malformed COPY, ADD, SHELL,
// EXPOSE, HEALTHCHECK or ONBUILD gives `InvalidInstruction`, the first one ending the
// conversion. Unknown instructions, and ONBUILDs that trigger one, are logged as warnings and
// skipped. EXPOSE ports without a variable must read as exposed_port.hpp says.
//
// A RUN whose command has heredocs stays a shell command: the command line followed by every
// body and terminator line as written, for the shell to read the heredocs itself. A RUN that
// is a heredoc and nothing else runs the body as its script; a body that starts with "#!"
// names its own interpreter, so it is written to a file made by mktemp, made executable, run
// and removed, and the RUN ends with its exit status. COPY and ADD turn their heredocs into
// files named after the delimiter.
Result<Dockerfile> convert(std::span<const syntax::Node> nodes);

}  // namespace kelvo::builder::dockerfile
