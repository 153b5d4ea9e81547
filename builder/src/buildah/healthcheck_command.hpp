#pragma once
// buildah config --healthcheck from a HEALTHCHECK instruction.

#include <string>

#include "kelvo/builder/buildah/command.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder::buildah {

// The test as buildah stores it ("CMD-SHELL" and the text for the shell form, "CMD" and the
// words for the exec form), then every timing option and the retries (zero when not written),
// then the container. buildah splits the test into shell words, so each word is quoted. buildah has
// no option for the start interval; the caller warns about it.
BuildahCommand healthcheck_command(const std::string& container,
                                   const HealthcheckInstruction& healthcheck);

// `text` as one word of a POSIX shell: in single quotes, a single quote as '\''.
std::string shell_quote(std::string_view text);

}  // namespace kelvo::builder::buildah
