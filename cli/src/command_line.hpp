#pragma once
// The command line: one optional build context directory, help and version.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvo::cli {

struct Cli {
    std::optional<std::filesystem::path> context;
};

// The program ends before it starts: help or version (status 0, text for standard output) or
// a usage error (status 2, text for standard error).
struct EarlyExit {
    int status = 0;
    std::string out;
    std::string err;

    bool operator==(const EarlyExit&) const = default;
};

std::expected<Cli, EarlyExit> parse_command_line(int argc, const char* const* argv);

// A context given on the command line must be a directory (links followed): anything else is
// a usage error, told before the terminal is taken over.
std::expected<void, EarlyExit> check_context(const Cli& cli);

}  // namespace kelvo::cli
