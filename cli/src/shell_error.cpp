/*
 * Turns fatal failures, including system error codes, into the text report printed on standard
 * error.
 */
#include "shell_error.hpp"

#include <kelvo/platform/system_error.hpp>

namespace kelvo::cli {
namespace {

// System errors read as elsewhere in kelvo: "Input/output error (os error 5)".
std::string describe(const std::error_code& error) {
    // Codes from the system and generic categories carry errno values, so they get kelvo's own
    // wording; any other category keeps its own message.
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        return platform::SystemError::from_errno(error.value()).describe();
    }
    return error.message();
}

}  // namespace

ShellError ShellError::from(std::string message, const std::error_code& cause) {
    return ShellError{.message = std::move(message), .causes = {describe(cause)}};
}

// For message "x" with the one cause "y" the report is "Error: x\n\nCaused by:\n    y\n".
std::string format_error_report(const ShellError& error) {
    std::string report = "Error: " + error.message + "\n";
    if (!error.causes.empty()) {
        report += "\nCaused by:\n";
        for (const auto& cause : error.causes) {
            report += "    " + cause + "\n";
        }
    }
    return report;
}

}  // namespace kelvo::cli
