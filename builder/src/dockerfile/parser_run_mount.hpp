#pragma once
// The value of RUN --mount: "type=cache,target=/root/.npm,sharing=locked".

#include <string_view>

#include "kelvo/builder/dockerfile/run_mount.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder::dockerfile {

// Options separated by commas, each "key=value" or a bare switch ("ro"); keys in any letter
// case. The type (bind unless given) decides which options count. An unknown type or option,
// a bad value, or a bind, cache or tmpfs mount without a target is `InvalidInstruction` for
// RUN. A bind mount is read-only unless "rw" is given.
Result<RunMount> read_run_mount(std::string_view mount_text);

}  // namespace kelvo::builder::dockerfile
