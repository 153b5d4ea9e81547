/*
 * Turns a HEALTHCHECK instruction into a buildah config command. NONE disables the check. A real
 * check becomes the quoted test text, then interval, timeout, start period and retries, each
 * always written, then the container. shell_quote protects every word from buildah's shell-word
 * splitting, and duration_text picks the coarsest unit that loses nothing.
 */
#include "healthcheck_command.hpp"

#include <fmt/format.h>

#include <chrono>

namespace kelvo::builder::buildah {

namespace {

std::string test_text(const ShellOrExec& command) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&command.kind)) {
        std::string text = "CMD";
        for (const std::string& word : exec->value) {
            // Each exec word is quoted on its own, so words containing spaces survive the split.
            // For example, echo and "a b" give CMD 'echo' 'a b'.
            text += ' ' + shell_quote(word);
        }
        return text;
    }
    // Shell form quotes the whole command as a single word after CMD-SHELL.
    return "CMD-SHELL " + shell_quote(std::get<ShellOrExec::Shell>(command.kind).value);
}

// A duration buildah reads back exactly: whole seconds, else milliseconds, else nanoseconds.
std::string duration_text(std::chrono::nanoseconds value) {
    using namespace std::chrono;
    // For example, 30 seconds gives "30s", 1.5 seconds gives "1500ms", and 1500001 nanoseconds
    // gives "1500001ns". Zero gives "0s".
    if (value % seconds(1) == nanoseconds(0)) {
        return fmt::format("{}s", duration_cast<seconds>(value).count());
    }
    if (value % milliseconds(1) == nanoseconds(0)) {
        return fmt::format("{}ms", duration_cast<milliseconds>(value).count());
    }
    return fmt::format("{}ns", value.count());
}

// Always written: buildah puts its own defaults in place of an option left out, while zero
// means "not set" in the image.
void add_duration(std::vector<std::string>& args, std::string_view flag,
                  const std::optional<std::chrono::nanoseconds>& value) {
    args.emplace_back(flag);
    args.push_back(duration_text(value.value_or(std::chrono::nanoseconds(0))));
}

}  // namespace

std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Closes the quote, writes an escaped quote, then reopens it, so it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

BuildahCommand healthcheck_command(const std::string& container,
                                   const HealthcheckInstruction& healthcheck) {
    const auto* check = std::get_if<HealthcheckInstruction::Check>(&healthcheck.kind);
    if (check == nullptr) {
        return BuildahCommand::config(container, "--healthcheck", "NONE");
    }
    BuildahCommand command{.args = {"config", "--healthcheck", test_text(check->command)}};
    add_duration(command.args, "--healthcheck-interval", check->interval);
    add_duration(command.args, "--healthcheck-timeout", check->timeout);
    add_duration(command.args, "--healthcheck-start-period", check->start_period);
    command.args.emplace_back("--healthcheck-retries");
    // Missing retries are written as 0, following the same zero-means-unset rule as the durations.
    command.args.push_back(fmt::format("{}", check->retries.value_or(0)));
    command.args.push_back(container);
    return command;
}

}  // namespace kelvo::builder::buildah
