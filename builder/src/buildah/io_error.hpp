#pragma once
// Platform failures as the library's I/O errors.

#include <kelvo/platform/system_error.hpp>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder::buildah {

// An operating-system error keeps its number ("… (os error 2)"); a failure the platform
// described itself (an argument holding a NUL byte) keeps its own words.
IoError to_io_error(const platform::SystemError& error);

}  // namespace kelvo::builder::buildah
