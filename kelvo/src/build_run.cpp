/*
 * Runs `kelvo build`. It parses the build arguments, creates and configures an ImageBuilder, and
 * runs build() on a jthread. The main thread waits on a condition variable for up to 20 ms at a
 * time, prints the queued events as JSON or plain lines, and turns a received stop signal into one
 * stop request. The worker and the main thread share result and finished under the mutex. The
 * channel's sender goes to the builder and its receiver stays with the main loop.
 */
#include "build_run.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <kelvo/builder/image_builder.hpp>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "build_args.hpp"
#include "json_progress.hpp"
#include "kelvo/builder/build_file.hpp"
#include "plain_progress.hpp"
#include "stop_signals.hpp"

namespace kelvo::tool {
namespace {

// How often the progress loop looks for events and signals.
constexpr std::chrono::milliseconds poll_interval{20};

void print_error(const std::string& message) {
    std::fputs(fmt::format("error: {}\n", message).c_str(), stderr);
}

// The first line of standard input, without its line terminator.
std::string read_password() {
    // A trailing CR is dropped, so a CRLF-ended line gives the same password as an LF-ended one.
    std::string password;
    std::getline(std::cin, password);
    if (password.ends_with('\r')) {
        password.pop_back();
    }
    return password;
}

// Each setter is called on an rvalue and returns the builder, so the value is moved through the
// chain. Only options the request holds are applied; jobs of 0 leaves the builder's default.
builder::ImageBuilder configure(builder::ImageBuilder image_builder, const BuildRequest& request,
                                const builder::StringMap& build_args) {
    if (request.file) {
        // The file's name alone decides between KImagefile and Dockerfile.
        image_builder = builder::is_kimagefile_name(*request.file)
                            ? std::move(image_builder).kimagefile(*request.file)
                            : std::move(image_builder).dockerfile(*request.file);
    }
    for (const auto& tag : request.tags) {
        image_builder = std::move(image_builder).tag(tag);
    }
    image_builder = std::move(image_builder).build_args(build_args);
    if (request.jobs > 0) {
        image_builder = std::move(image_builder).jobs(request.jobs);
    }
    if (request.target) {
        image_builder = std::move(image_builder).target(*request.target);
    }
    if (request.format) {
        image_builder = std::move(image_builder).format(*request.format);
    }
    if (request.runtime) {
        image_builder = std::move(image_builder).runtime(*request.runtime);
    }
    if (request.username) {
        // Standard input is read only here, and only with --username, which the command line
        // allows only together with --password-stdin.
        image_builder =
            std::move(image_builder)
                .registry_auth({.username = *request.username, .password = read_password()});
    }
    return std::move(image_builder).cache(request.cache).push(request.push);
}

// Prints what the events queued so far show.
void print_events(builder::EventReceiver& events, ProgressMode mode, PlainProgress& plain) {
    // Drains everything queued so far. When nothing is queued, the flush still runs.
    if (auto received = events.try_recv_all()) {
        for (const builder::BuildEvent& event : *received) {
            const std::string text = mode == ProgressMode::Json ? format_json_event(event)
                                                                : plain.format(event, Clock::now());
            std::fputs(text.c_str(), stdout);
        }
    }
    // The flush on every poll makes progress appear at once even when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace

int run_build(const BuildRequest& request) {
    // Status 2 marks a usage error, as for other bad command lines.
    const auto build_args = parse_build_args(request.build_args, process_environment);
    if (!build_args) {
        print_error(build_args.error());
        return 2;
    }
    if (request.authfile) {
        // buildah reads the variable; the file's contents never pass through kelvo.
        setenv("REGISTRY_AUTH_FILE", request.authfile->c_str(), 1);
    }
    auto created = builder::ImageBuilder::create(request.context);
    if (!created) {
        print_error(created.error().message());
        return 1;
    }
    auto [sender, receiver] = platform::make_channel<builder::BuildEvent>();
    std::stop_source stop;
    auto image_builder = configure(std::move(*created), request, *build_args)
                             .event_sender(std::move(sender))
                             .stop_token(stop.get_token());

    catch_stop_signals();
    std::optional<builder::Result<builder::BuildResult>> result;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    // The lambda captures by reference. It takes the lock only to publish the result and set
    // finished, then notifies the waiting thread.
    std::jthread worker([&] {
        auto built = std::move(image_builder).build();
        const std::scoped_lock lock(mutex);
        result = std::move(built);
        finished = true;
        ended.notify_one();
    });
    // Auto stays line-oriented: it prints as plain does, in colour on a terminal.
    const ProgressMode mode = request.progress;
    // use_colour decides from whether the mode is Auto, whether stdout is a terminal, and
    // NO_COLOR.
    PlainProgress plain(use_colour(mode == ProgressMode::Auto, isatty(STDOUT_FILENO) == 1,
                                   std::getenv("NO_COLOR")));
    while (true) {
        // The end of the build wakes the wait at once; events and signals are looked at every
        // interval. Read before draining, so every event sent before the build returned is
        // printed.
        bool done = false;
        {
            std::unique_lock lock(mutex);
            // With the predicate, wait_for returns true as soon as finished is set, and false
            // after 20 ms without it.
            done = ended.wait_for(lock, poll_interval, [&] { return finished; });
        }
        print_events(receiver, mode, plain);
        if (done) {
            break;
        }
        // The stop is requested once; later polls see stop_requested and skip it.
        if (received_stop_signal() != 0 && !stop.stop_requested()) {
            stop.request_stop();
        }
    }
    worker.join();

    // The loop ends only after finished was set, so result holds a value here.
    if (*result) {
        if (mode != ProgressMode::Json) {
            std::fputs(format_summary(**result).c_str(), stdout);
        }
        return 0;
    }
    print_error((*result).error().message());
    const int signal_number = received_stop_signal();
    // 128 plus the signal is returned only when the build reports Cancelled, e.g. 130 for signal
    // 2. A build that failed for another reason returns 1 even after a signal.
    if (signal_number != 0 && (*result).error().is<builder::BuildError::Cancelled>()) {
        return 128 + signal_number;
    }
    return 1;
}

}  // namespace kelvo::tool
