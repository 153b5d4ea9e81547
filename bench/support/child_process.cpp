/*
 * Spawns a program through the platform subprocess layer and collects both output streams into a
 * `Finished`. A failure to spawn or to collect becomes exit code -1, with its description in
 * `err`.
 */
#include "child_process.hpp"

#include <kelvo/platform/subprocess.hpp>
#include <utility>

namespace kelvo::bench {

std::string Finished::first_line() const {
    // Without a line break this is the whole output; empty output gives an empty string.
    return out.substr(0, out.find('\n'));
}

Finished run_captured(const std::string& program, std::vector<std::string> args) {
    auto process = platform::Subprocess::spawn({.program = program, .args = std::move(args)});
    if (!process) {
        return {.out = "", .err = process.error().describe(), .exit_code = -1};
    }
    auto collected = std::move(*process).collect();
    if (!collected) {
        return {.out = "", .err = collected.error().describe(), .exit_code = -1};
    }
    return {.out = std::move(collected->out),
            .err = std::move(collected->err),
            .exit_code = collected->exit_code};
}

Finished run_discarding_output(const std::string& program, std::vector<std::string> args) {
    // The shell only sets up the redirection and then becomes the program.
    std::vector<std::string> shell_args = {"-c", "exec \"$@\" > /dev/null", "sh", program};
    shell_args.insert(shell_args.end(), std::make_move_iterator(args.begin()),
                      std::make_move_iterator(args.end()));
    return run_captured("sh", std::move(shell_args));
}

}  // namespace kelvo::bench
