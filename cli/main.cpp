// kelvo-cli: parse the command line, switch logging on, take the terminal over, run the
// interface, stop the builds still running, give the terminal back and report.

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/task_runner.hpp>
#include <kelvo/platform/utf8.hpp>
#include <string>
#include <utility>

#include "app.hpp"
#include "build_tasks.hpp"
#include "buildah_status.hpp"
#include "command_line.hpp"
#include "emergency_restore.hpp"
#include "leave_signals.hpp"
#include "logging_setup.hpp"
#include "no_color.hpp"
#include "resize_signal.hpp"
#include "terminal_session.hpp"
#include "termui/event_reader.hpp"
#include "termui/terminal.hpp"

namespace {

using namespace kelvo;

constexpr std::string_view log_target = "kelvo_cli";

// How long leaving waits for running builds to stop and remove what they made: a stopped
// buildah command gets 2 s before it is killed, and the clean-up runs after it.
constexpr std::chrono::seconds build_stop_limit{5};
// A signal asking the program to end that the loop has not acted on by then ends it at once.
constexpr std::chrono::seconds leave_signal_grace = build_stop_limit + std::chrono::seconds{5};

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

void stop_builds(cli::BuildTasks& builds) {
    if (!builds.stop_all(build_stop_limit)) {
        platform::log::warn(log_target, "A build did not stop in time and is left behind");
    }
}

// Runs the interface on the terminal, stops the builds still running and gives the terminal
// back: 0, or 1 after a report.
int run_interface(const std::filesystem::path& context, cli::BuildTasks& builds,
                  platform::Receiver<cli::BuildahStatus> buildah_check) {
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
        cli::App app(context, builds.starter());
        app.follow_buildah_check(std::move(buildah_check));
        app.use_colours(cli::colours_wanted(std::getenv(cli::kNoColorVariable)));
        const auto looped = app.run(terminal, [&](std::chrono::milliseconds timeout) {
            auto event = input.poll_event(timeout);
            // A signal asking the program to end is a quit.
            if (cli::requested_leave_signal() != 0) {
                app.quit();
            }
            return event;
        });
        stop_builds(builds);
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
    if (auto checked = cli::check_context(*command_line); !checked) {
        std::fputs(checked.error().err.c_str(), stderr);
        return checked.error().status;
    }
    auto log_guard = cli::start_logging(
        std::getenv(cli::kLogVariable),
        cli::log_file_path(std::getenv("XDG_STATE_HOME"), cli::home_directory()));
    if (!log_guard) {
        std::fprintf(stderr, "initializing rolling file appender failed: %s\n",
                     log_guard.error().c_str());
        std::abort();
    }
    cli::install_emergency_restore();
    cli::install_leave_signals(leave_signal_grace);
    cli::install_resize_signal();
    platform::TaskRunner tasks;
    // Under way while the terminal is taken over; the menu shows the answer when it is in.
    auto buildah_check = cli::start_buildah_check(tasks);
    cli::BuildTasks builds(tasks);
    const auto context = context_path(*command_line);
    const std::array starting{platform::log::Field{"version", "0.1.0"},
                              platform::log::Field{"context", platform::path_to_display(context)}};
    platform::log::record(platform::log::Level::Info, log_target, "kelvo-cli starting", starting);
    int status = run_interface(context, builds, std::move(buildah_check));
    if (const int signal = cli::requested_leave_signal(); signal != 0) {
        // The program ends by the signal: this is the status the shell sees.
        status = 128 + signal;
    }
    const std::array exiting{platform::log::Field{"status", std::to_string(status)}};
    platform::log::record(platform::log::Level::Info, log_target, "kelvo-cli exiting", exiting);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    std::fflush(nullptr);
    cli::end_by_requested_signal();
    // A build that did not stop in time is left behind: ending without static destructors
    // means none of them races its thread.
    std::quick_exit(status);
}
