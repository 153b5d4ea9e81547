// kelvo-cli: parse the command line, switch logging on, take the terminal over, run the
// interface, give the terminal back and report.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/task_runner.hpp>
#include <kelvo/platform/utf8.hpp>
#include <string>

#include "app.hpp"
#include "command_line.hpp"
#include "emergency_restore.hpp"
#include "logging_setup.hpp"
#include "terminal_session.hpp"
#include "termui/event_reader.hpp"
#include "termui/terminal.hpp"

namespace {

using namespace kelvo;

constexpr std::string_view log_target = "kelvo_cli";

std::filesystem::path context_path(const cli::Cli& command_line) {
    if (command_line.context) {
        return *command_line.context;
    }
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

void report(const cli::ShellError& error) {
    std::fputs(cli::format_error_report(error).c_str(), stderr);
}

// Runs the interface on the terminal and gives the terminal back: 0, or 1 after a report.
int run_interface(const std::filesystem::path& context, platform::TaskRunner& tasks) {
    auto session = cli::TerminalSession::take_over(STDIN_FILENO, STDOUT_FILENO);
    if (!session) {
        report(session.error());
        return 1;
    }
    std::expected<void, cli::ShellError> result;
    {
        // Declared first, released last: releasing it shows the cursor again, after the
        // terminal has been given back.
        termui::Terminal terminal(STDOUT_FILENO);
        termui::EventReader input(STDIN_FILENO);
        cli::App app(context, cli::background_builds(tasks));
        const auto looped = app.run(terminal, [&input](std::chrono::milliseconds timeout) {
            return input.poll_event(timeout);
        });
        const auto restored = session->restore();
        // A failed restore is what the user has to hear about; the loop's error goes unsaid.
        result = restored ? looped : restored;
    }
    if (!result) {
        report(result.error());
        return 1;
    }
    return 0;
}

int run(int argc, char** argv) {
    auto command_line = cli::parse_command_line(argc, argv);
    if (!command_line) {
        std::fputs(command_line.error().out.c_str(), stdout);
        std::fputs(command_line.error().err.c_str(), stderr);
        return command_line.error().status;
    }
    auto log_guard = cli::start_logging(std::getenv(cli::log_variable));
    if (!log_guard) {
        std::fprintf(stderr, "initializing rolling file appender failed: %s\n",
                     log_guard.error().c_str());
        std::abort();
    }
    cli::install_emergency_restore();
    platform::TaskRunner tasks;
    const auto context = context_path(*command_line);
    const std::array starting{platform::log::Field{"version", "0.1.0"},
                              platform::log::Field{"context", platform::path_to_display(context)}};
    platform::log::record(platform::log::Level::Info, log_target, "kelvo-cli starting", starting);
    const int status = run_interface(context, tasks);
    const std::array exiting{platform::log::Field{"status", std::to_string(status)}};
    platform::log::record(platform::log::Level::Info, log_target, "kelvo-cli exiting", exiting);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // A build still running is abandoned: ending without static destructors means none of
    // them races its thread.
    std::fflush(nullptr);
    std::quick_exit(status);
}
