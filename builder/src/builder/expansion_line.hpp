#pragma once
// Where in the build file a value went wrong.

#include <cstddef>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// A variable that cannot be expanded, or an instruction refused once its values are known,
// names the line it stands on unless it names one already; other errors are returned as they
// are.
BuildError at_line(BuildError error, std::size_t line);

}  // namespace kelvo::builder
