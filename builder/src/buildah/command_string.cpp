// Text forms of a buildah invocation for logs and error messages. A registry password given
// with --creds never reaches them.

#include <vector>

#include "kelvo/builder/buildah/command.hpp"
#include "kelvo/builder/debug_format.hpp"

namespace kelvo::builder::buildah {

namespace {

constexpr std::string_view kCreds = "--creds";

// "user:password" becomes "user:***"; a value without a password has nothing to hide.
std::string masked_credentials(std::string_view value) {
    const auto colon = value.find(':');
    if (colon == std::string_view::npos) {
        return std::string(value);
    }
    return std::string(value.substr(0, colon)) + ":***";
}

// The arguments as they may be shown: "--creds" values, separate or joined with "=", masked.
std::vector<std::string> shown_args(const std::vector<std::string>& args) {
    std::vector<std::string> shown;
    shown.reserve(args.size());
    bool after_creds = false;
    for (const std::string& arg : args) {
        if (after_creds) {
            shown.push_back(masked_credentials(arg));
        } else if (arg.starts_with(kCreds) && arg.size() > kCreds.size() &&
                   arg[kCreds.size()] == '=') {
            shown.push_back(std::string(kCreds) + "=" +
                            masked_credentials(std::string_view(arg).substr(kCreds.size() + 1)));
        } else {
            shown.push_back(arg);
        }
        after_creds = arg == kCreds;
    }
    return shown;
}

std::string shell_word(std::string_view arg) {
    if (arg.find_first_of(" \"") == std::string_view::npos) {
        return std::string(arg);
    }
    std::string word = "\"";
    for (const char c : arg) {
        if (c == '"') {
            word += '\\';
        }
        word += c;
    }
    word += '"';
    return word;
}

}  // namespace

std::string BuildahCommand::to_command_string() const {
    std::string line = program;
    for (const std::string& arg : shown_args(args)) {
        line += ' ';
        line += shell_word(arg);
    }
    return line;
}

std::string debug_text(const BuildahCommand& command) {
    return debug::Record("BuildahCommand")
        .field("program", debug::quote(command.program))
        .field("args", debug::string_list(shown_args(command.args)))
        .field("env", debug::string_map(command.env))
        .finish();
}

}  // namespace kelvo::builder::buildah
