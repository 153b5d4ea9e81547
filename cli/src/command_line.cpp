/*
 * Parses the arguments with CLI11 and turns help, version and every parse problem into an
 * EarlyExit carrying the exit status and text; otherwise it returns the optional context. CLI11's
 * own help flag is removed and extras are allowed, so -h and -V are plain flags and stray
 * arguments are rejected here in kelvo's own wording. check_context is a separate step that looks
 * at the file system for a given context.
 */
#include "command_line.hpp"

#include <CLI/CLI.hpp>
#include <kelvo/platform/utf8.hpp>
#include <string_view>
#include <system_error>

namespace kelvo::cli {
namespace {

constexpr std::string_view kUsageLine = "Usage: kelvo-cli [CONTEXT]";

// CLI11 lays its help out differently, so the texts are kelvo's own; CLI11 only parses.
constexpr std::string_view kHelpText =
    "Interactive TUI for Kelvo container image building\n"
    "\n"
    "Usage: kelvo-cli [CONTEXT]\n"
    "\n"
    "Arguments:\n"
    "  [CONTEXT]  Build context directory (optional; can also be selected interactively)\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n";

constexpr std::string_view kVersionText = "kelvo-cli 0.1.0\n";

// Every usage error exits with status 2, its text for standard error ending with the usage line
// and a pointer to --help.
EarlyExit usage_error(const std::string& problem) {
    return EarlyExit{.status = 2,
                     .out = {},
                     .err = "error: " + problem + "\n\n" + std::string(kUsageLine) +
                            "\n\nFor more information, try '--help'.\n"};
}

std::string context_problem(const std::filesystem::path& context) {
    std::error_code error;
    const auto status = std::filesystem::status(context, error);
    // Tested before the error code, so a missing path reads as "no such directory" whatever the
    // error says.
    if (status.type() == std::filesystem::file_type::not_found) {
        return "no such directory";
    }
    if (error) {
        return error.message();
    }
    // An empty string means the context is usable; a link counts by its target, since status
    // follows links.
    return std::filesystem::is_directory(status) ? std::string() : "not a directory";
}

}  // namespace

std::expected<void, EarlyExit> check_context(const Cli& cli) {
    if (!cli.context) {
        return {};
    }
    const std::string problem = context_problem(*cli.context);
    if (problem.empty()) {
        return {};
    }
    return std::unexpected(usage_error("invalid value '" + platform::path_to_display(*cli.context) +
                                       "' for '[CONTEXT]': " + problem));
}

std::expected<Cli, EarlyExit> parse_command_line(int argc, const char* const* argv) {
    CLI::App parser;
    parser.set_help_flag();
    parser.allow_extras();
    bool help = false;
    bool version = false;
    std::string context;
    parser.add_flag("-h,--help", help);
    parser.add_flag("-V,--version", version);
    const CLI::Option* context_option = parser.add_option("CONTEXT", context);
    try {
        parser.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return std::unexpected(usage_error(error.what()));
    }
    // Help wins over version when both are given, and both win over the leftover arguments checked
    // below.
    if (help) {
        return std::unexpected(EarlyExit{.status = 0, .out = std::string(kHelpText), .err = {}});
    }
    if (version) {
        return std::unexpected(EarlyExit{.status = 0, .out = std::string(kVersionText), .err = {}});
    }
    // CLI11 hands back the "--" that ends the options along with what it could not place.
    for (const auto& extra : parser.remaining()) {
        if (extra != "--") {
            return std::unexpected(usage_error("unexpected argument '" + extra + "' found"));
        }
    }
    Cli cli;
    // Set only when CONTEXT was given on the command line, not from the string's empty default.
    if (context_option->count() > 0) {
        cli.context = std::filesystem::path(context);
    }
    return cli;
}

}  // namespace kelvo::cli
