#include "healthcheck_command.hpp"

#include <fmt/format.h>

#include <chrono>

#include "kelvo/builder/buildah/exec_form.hpp"

namespace kelvo::builder::buildah {

namespace {

// "CMD [\"a\", \"b\"]" for the exec form; the shell form goes on as written.
std::string test_text(const ShellOrExec& command) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&command.kind)) {
        return "CMD " + exec_form(exec->value);
    }
    return "CMD " + std::get<ShellOrExec::Shell>(command.kind).value;
}

void add_seconds(std::vector<std::string>& args, std::string_view flag,
                 const std::optional<std::chrono::nanoseconds>& value) {
    if (value) {
        args.emplace_back(flag);
        args.push_back(
            fmt::format("{}s", std::chrono::duration_cast<std::chrono::seconds>(*value).count()));
    }
}

}  // namespace

BuildahCommand healthcheck_command(const std::string& container,
                                   const HealthcheckInstruction& healthcheck) {
    const auto* check = std::get_if<HealthcheckInstruction::Check>(&healthcheck.kind);
    if (check == nullptr) {
        return BuildahCommand::config(container, "--healthcheck", "NONE");
    }
    BuildahCommand command{.args = {"config", "--healthcheck", test_text(check->command)}};
    add_seconds(command.args, "--healthcheck-interval", check->interval);
    add_seconds(command.args, "--healthcheck-timeout", check->timeout);
    add_seconds(command.args, "--healthcheck-start-period", check->start_period);
    if (check->retries) {
        command.args.emplace_back("--healthcheck-retries");
        command.args.push_back(fmt::format("{}", *check->retries));
    }
    command.args.push_back(container);
    return command;
}

}  // namespace kelvo::builder::buildah
