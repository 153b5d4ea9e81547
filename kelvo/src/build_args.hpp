#pragma once
// `--build-arg` values: KEY=VALUE as given, or KEY with its value from the environment.

#include <expected>
#include <functional>
#include <kelvo/builder/dockerfile/instruction.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvo::tool {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// A bare KEY that the environment does not have is left out, so the file's default applies.
// An empty key is the error, naming the argument.
std::expected<builder::StringMap, std::string> parse_build_args(
    std::span<const std::string> arguments, const EnvironmentLookup& environment);

// The process environment.
std::optional<std::string> process_environment(const std::string& name);

}  // namespace kelvo::tool
