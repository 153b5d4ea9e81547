#pragma once
// A failure that ends the program, and the report it gets on standard error.

#include <string>
#include <system_error>
#include <vector>

namespace kelvo::cli {

struct ShellError {
    std::string message;
    // Why it happened, outermost first.
    std::vector<std::string> causes;

    // `message`, caused by the system error `cause`.
    static ShellError from(std::string message, const std::error_code& cause);

    bool operator==(const ShellError&) const = default;
};

// "Error: " and the message; with causes, a blank line, "Caused by:" and one indented cause
// per line. Ends with a line feed.
std::string format_error_report(const ShellError& error);

}  // namespace kelvo::cli
