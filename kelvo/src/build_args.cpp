/*
 * Turns --build-arg strings into a builder::StringMap. A later argument with the same key
 * overwrites an earlier one, and the first invalid argument stops parsing.
 */
#include "build_args.hpp"

#include <cstdlib>

namespace kelvo::tool {

std::expected<builder::StringMap, std::string> parse_build_args(
    std::span<const std::string> arguments, const EnvironmentLookup& environment) {
    builder::StringMap values;
    for (const auto& argument : arguments) {
        // Without '=', substr(0, npos) takes the whole argument as the key, so "FOO" looks FOO up
        // in the environment. "=x" gives an empty key.
        const auto equals = argument.find('=');
        const std::string key = argument.substr(0, equals);
        if (key.empty()) {
            return std::unexpected("invalid --build-arg '" + argument + "': the name is empty");
        }
        if (equals != std::string::npos) {
            // Everything after the first '=' is the value, which may be empty or contain more '=':
            // "A=b=c" sets A to "b=c".
            values[key] = argument.substr(equals + 1);
        } else if (auto value = environment(key)) {
            values[key] = std::move(*value);
        }
    }
    return values;
}

// std::getenv gives null for an unset variable, which becomes nullopt. A variable set to empty
// yields "" and is kept.
std::optional<std::string> process_environment(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace kelvo::tool
