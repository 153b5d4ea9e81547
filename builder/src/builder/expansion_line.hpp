#pragma once
// Where in the build file a value went wrong.

#include <cstddef>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// A variable that cannot be expanded names the line it stands on ("line 4: missing '}' in
// '${A'"); other errors, and errors of unknown lines (0), are returned as they are.
BuildError at_line(BuildError error, std::size_t line);

}  // namespace kelvo::builder
