// Instructions to buildah invocations.

#include "kelvo/builder/buildah/translate.hpp"

#include <fmt/format.h>

#include <chrono>

#include "kelvo/builder/buildah/exec_form.hpp"

namespace kelvo::builder::buildah {

namespace {

using Commands = std::vector<BuildahCommand>;
using Options = std::vector<std::pair<std::string, std::string>>;

// `text` as one word of a POSIX shell: in single quotes, a single quote as '\''.
std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string test_text(const ShellOrExec& command) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&command.kind)) {
        std::string text = "CMD";
        for (const std::string& word : exec->value) {
            text += ' ' + shell_quote(word);
        }
        return text;
    }
    return "CMD-SHELL " + shell_quote(std::get<ShellOrExec::Shell>(command.kind).value);
}

// A duration buildah reads back exactly: whole seconds, else milliseconds, else nanoseconds.
std::string duration_text(std::chrono::nanoseconds value) {
    using namespace std::chrono;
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

// The test as buildah stores it ("CMD-SHELL" and the text for the shell form, "CMD" and the
// words for the exec form), then every timing option and the retries (zero when not written),
// then the container. buildah splits the test into shell words, so each word is quoted. buildah
// has no option for the start interval; the caller warns about it.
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
    command.args.push_back(fmt::format("{}", check->retries.value_or(0)));
    command.args.push_back(container);
    return command;
}

BuildError unsupported(std::string reason) {
    return BuildError::InvalidInstruction{.instruction = "RUN", .reason = std::move(reason)};
}

Result<Commands> run_commands(const RunInstruction& run, const TranslationContext& context) {
    if (run.security == RunSecurity::Insecure) {
        return std::unexpected(unsupported("--security=insecure is not supported by buildah run"));
    }
    for (const RunMount& mount : run.mounts) {
        if (std::holds_alternative<RunMount::Secret>(mount.kind)) {
            return std::unexpected(
                unsupported("--mount=type=secret is not supported by buildah run"));
        }
        if (std::holds_alternative<RunMount::Ssh>(mount.kind)) {
            return std::unexpected(unsupported("--mount=type=ssh is not supported by buildah run"));
        }
    }
    return Commands{BuildahCommand::run(context.container, run, context.shell, context.run_env)};
}

// A shell-form CMD or ENTRYPOINT runs through the stage's shell; both are stored as JSON
// arrays so that buildah takes every element as it is.
std::string command_value(const ShellOrExec& command, const std::vector<std::string>& shell) {
    if (const auto* exec = std::get_if<ShellOrExec::Exec>(&command.kind)) {
        return exec_form(exec->value);
    }
    std::vector<std::string> argv = shell;
    argv.push_back(std::get<ShellOrExec::Shell>(command.kind).value);
    return exec_form(argv);
}

Options each(std::string_view flag, const StringMap& map) {
    Options options;
    for (const auto& [name, value] : map) {
        options.emplace_back(flag, name + "=" + value);
    }
    return options;
}

// buildah config expands $NAME in --env values itself (an unknown name becoming the bare
// name); the values come expanded already, so every '$' is doubled to stay a '$'. buildah
// logs each doubled one as an error while it keeps it, hence the quieter log level.
BuildahCommand env_command(const std::string& container, const StringMap& vars) {
    Options options;
    bool doubled = false;
    for (const auto& [name, value] : vars) {
        std::string escaped;
        for (const char c : value) {
            escaped += c;
            if (c == '$') {
                escaped += '$';
                doubled = true;
            }
        }
        options.emplace_back("--env", name + "=" + escaped);
    }
    BuildahCommand command = BuildahCommand::config(container, options, true);
    if (doubled) {
        command.args.insert(command.args.begin(), "--log-level=fatal");
    }
    return command;
}

// buildah reads --onbuild as comma-separated values; one quoted value keeps commas inside.
std::string onbuild_value(std::string_view trigger) {
    std::string value = "\"";
    for (const char c : trigger) {
        value += c;
        if (c == '"') {
            value += '"';
        }
    }
    return value + "\"";
}

std::vector<std::string> heredoc_names(const std::vector<HeredocFile>& heredocs) {
    std::vector<std::string> names;
    for (const HeredocFile& heredoc : heredocs) {
        names.push_back(heredoc.name);
    }
    return names;
}

template <typename CopyOrAdd>
Commands copy_commands(const CopyOrAdd& copy, const TranslationContext& context,
                       BuildahCommand command) {
    Commands commands;
    if (!copy.heredocs.empty()) {
        commands.push_back(BuildahCommand::copy_directory(
            context.container, heredoc_directory(context.scratch), heredoc_names(copy.heredocs),
            copy.destination, copy.chown, copy.chmod));
    }
    if (!copy.sources.empty()) {
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace

std::filesystem::path heredoc_directory(const std::filesystem::path& scratch) {
    return scratch / "heredoc";
}

std::filesystem::path empty_directory(const std::filesystem::path& scratch) {
    return scratch / "empty";
}

Result<std::vector<BuildahCommand>> translate(const Instruction& instruction,
                                              const TranslationContext& context) {
    const std::string& container = context.container;
    const auto config = [&](std::string flag, std::string value) -> Result<Commands> {
        return Commands{BuildahCommand::config(container, std::move(flag), std::move(value))};
    };
    return std::visit(
        Overloaded{
            [&](const Instruction::Run& run) { return run_commands(run.value, context); },
            [&](const Instruction::Copy& copy) -> Result<Commands> {
                return copy_commands(copy.value, context,
                                     BuildahCommand::copy(container, copy.value, context.context,
                                                          context.ignore_file));
            },
            [&](const Instruction::Add& add) -> Result<Commands> {
                return copy_commands(add.value, context,
                                     BuildahCommand::add(container, add.value, context.context,
                                                         context.ignore_file));
            },
            [&](const Instruction::Env& env) -> Result<Commands> {
                if (env.value.vars.empty()) {
                    return Commands{};
                }
                return Commands{env_command(container, env.value.vars)};
            },
            [&](const Instruction::Workdir& workdir) {
                return config("--workingdir", workdir.value);
            },
            [&](const Instruction::Expose& expose) -> Result<Commands> {
                Options ports;
                for (const std::string& port : expose.value) {
                    ports.emplace_back("--port", port);
                }
                if (ports.empty()) {
                    return Commands{};
                }
                return Commands{BuildahCommand::config(container, ports, false)};
            },
            [&](const Instruction::Label& label) -> Result<Commands> {
                if (label.value.empty()) {
                    return Commands{};
                }
                return Commands{
                    BuildahCommand::config(container, each("--label", label.value), false)};
            },
            [&](const Instruction::User& user) { return config("--user", user.value); },
            [&](const Instruction::Entrypoint& entrypoint) {
                return config("--entrypoint", command_value(entrypoint.value, context.shell));
            },
            [&](const Instruction::Cmd& cmd) {
                return config("--cmd", command_value(cmd.value, context.shell));
            },
            [&](const Instruction::Volume& volume) -> Result<Commands> {
                Options paths;
                for (const std::string& path : volume.value) {
                    paths.emplace_back("--volume", path);
                }
                if (paths.empty()) {
                    return Commands{};
                }
                return Commands{BuildahCommand::config(container, paths, false)};
            },
            [&](const Instruction::Shell& shell) {
                // buildah splits --shell into shell words; JSON would be taken apart.
                std::string words;
                for (const std::string& word : shell.value) {
                    words += (words.empty() ? "" : " ") + shell_quote(word);
                }
                return config("--shell", std::move(words));
            },
            [](const Instruction::Arg&) -> Result<Commands> { return Commands{}; },
            [&](const Instruction::Stopsignal& signal) {
                return config("--stop-signal", signal.value);
            },
            [&](const Instruction::Healthcheck& healthcheck) -> Result<Commands> {
                return Commands{healthcheck_command(container, healthcheck.value)};
            },
            [&](const Instruction::Onbuild& onbuild) {
                return config("--onbuild", onbuild_value(onbuild.text));
            },
            [&](const Instruction::Maintainer& maintainer) {
                return config("--author", maintainer.value);
            },
        },
        instruction.kind);
}

}  // namespace kelvo::builder::buildah
