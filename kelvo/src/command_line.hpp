#pragma once
// The command line of `kelvo`: subcommands and their options, parsed into requests.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <kelvo/builder/templates.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvo::tool {

enum class ProgressMode { Auto, Plain, Json };

struct BuildRequest {
    std::filesystem::path context{"."};
    std::optional<std::filesystem::path> file{};
    std::vector<std::string> tags{};
    // As given: KEY=VALUE, or KEY to take the value from the environment.
    std::vector<std::string> build_args{};
    std::optional<std::string> target{};
    // Stages run at the same time at most; 0 for one per core.
    std::size_t jobs = 0;
    std::optional<std::string> format{};
    std::optional<builder::Runtime> runtime{};
    ProgressMode progress = ProgressMode::Auto;
    // Reuse the results of unchanged steps from earlier builds, and store this build's.
    bool cache = true;
    bool push = false;
    // With `password_stdin`: the password is the first line of standard input, never an
    // argument, where every local user could read it.
    std::optional<std::string> username{};
    bool password_stdin = false;
    // Credentials buildah reads itself, as with REGISTRY_AUTH_FILE.
    std::optional<std::filesystem::path> authfile{};
};

struct ValidateRequest {
    std::vector<std::filesystem::path> files{};
};

struct RuntimesRequest {
    std::optional<builder::Runtime> runtime{};
};

struct CachePruneRequest {
    // Only cache images created longer ago than this; all of them when absent.
    std::optional<std::chrono::seconds> older_than{};
};

using Request = std::variant<BuildRequest, ValidateRequest, RuntimesRequest, CachePruneRequest>;

// What to print and the status to end with instead of running a request: help, the version
// or a usage error (status 2).
struct EarlyExit {
    int status = 0;
    std::string out{};
    std::string err{};
};

std::expected<Request, EarlyExit> parse_command_line(int argc, const char* const* argv);

}  // namespace kelvo::tool
