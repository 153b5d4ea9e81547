#pragma once
// An instruction as a Dockerfile would write it, on one line: what a person reads in a
// build's progress ("COPY --from=builder /app ./", "RUN npm ci").

#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

// The instruction's keyword, options and arguments on one line. A command or here-document
// that spans lines shows its first line and " …"; very long text is left whole (a display
// cuts it to its width).
std::string written_form(const Instruction& instruction);

}  // namespace kelvo::builder
