// Instructions to buildah invocations.

#include "kelvo/builder/buildah/translate.hpp"

#include <fmt/format.h>

#include <kelvo/platform/log.hpp>

#include "healthcheck_command.hpp"
#include "kelvo/builder/buildah/exec_form.hpp"

namespace kelvo::builder::buildah {

namespace {

constexpr std::string_view kLogTarget = "kelvo_builder::buildah";

using Commands = std::vector<BuildahCommand>;

Commands run_commands(const std::string& container, const RunInstruction& run) {
    if (!run.mounts.empty()) {
        return {BuildahCommand::run_with_mounts(container, run)};
    }
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&run.command.kind)) {
        return {BuildahCommand::run_exec(container, exec->value)};
    }
    return {
        BuildahCommand::run_shell(container, std::get<ShellOrExec::Shell>(run.command.kind).value)};
}

// One config command per entry, in the map's order.
Commands config_each(const std::string& container, std::string_view flag, const StringMap& map) {
    Commands commands;
    for (const auto& [name, value] : map) {
        commands.push_back(
            BuildahCommand::config(container, std::string(flag), name + "=" + value));
    }
    return commands;
}

// A shell-form ENTRYPOINT still becomes a JSON array: /bin/sh -c and the command.
std::string entrypoint_value(const ShellOrExec& entrypoint) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&entrypoint.kind)) {
        return exec_form(exec->value);
    }
    const std::vector<std::string> argv = {"/bin/sh", "-c",
                                           std::get<ShellOrExec::Shell>(entrypoint.kind).value};
    return exec_form(argv);
}

// A shell-form CMD becomes one command line, not JSON.
std::string cmd_value(const ShellOrExec& cmd) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&cmd.kind)) {
        return exec_form(exec->value);
    }
    return "/bin/sh -c \"" + json_escape(std::get<ShellOrExec::Shell>(cmd.kind).value) + "\"";
}

}  // namespace

std::vector<BuildahCommand> translate(const Instruction& instruction, const std::string& container,
                                      const std::filesystem::path& context) {
    const auto config = [&](std::string flag, std::string value) {
        return Commands{BuildahCommand::config(container, std::move(flag), std::move(value))};
    };
    return std::visit(
        Overloaded{
            [&](const Instruction::Run& run) { return run_commands(container, run.value); },
            [&](const Instruction::Copy& copy) {
                return Commands{BuildahCommand::copy(container, copy.value, context)};
            },
            [&](const Instruction::Add& add) {
                return Commands{BuildahCommand::add(container, add.value, context)};
            },
            [&](const Instruction::Env& env) {
                return config_each(container, "--env", env.value.vars);
            },
            [&](const Instruction::Workdir& workdir) {
                return config("--workingdir", workdir.value);
            },
            [&](const Instruction::Expose& expose) {
                return config(
                    "--port",
                    fmt::format("{}/{}", expose.value.port,
                                expose.value.protocol == ExposeProtocol::Udp ? "udp" : "tcp"));
            },
            [&](const Instruction::Label& label) {
                return config_each(container, "--label", label.value);
            },
            [&](const Instruction::User& user) { return config("--user", user.value); },
            [&](const Instruction::Entrypoint& entrypoint) {
                return config("--entrypoint", entrypoint_value(entrypoint.value));
            },
            [&](const Instruction::Cmd& cmd) { return config("--cmd", cmd_value(cmd.value)); },
            [&](const Instruction::Volume& volume) {
                Commands commands;
                for (const std::string& path : volume.value) {
                    commands.push_back(BuildahCommand::config(container, "--volume", path));
                }
                return commands;
            },
            [&](const Instruction::Shell& shell) {
                return config("--shell", exec_form(shell.value));
            },
            [](const Instruction::Arg&) { return Commands{}; },
            [&](const Instruction::Stopsignal& signal) {
                return config("--stop-signal", signal.value);
            },
            [&](const Instruction::Healthcheck& healthcheck) {
                return Commands{healthcheck_command(container, healthcheck.value)};
            },
            [](const Instruction::Onbuild&) {
                platform::log::warn(kLogTarget,
                                    "ONBUILD instruction not supported in buildah conversion");
                return Commands{};
            },
        },
        instruction.kind);
}

}  // namespace kelvo::builder::buildah
