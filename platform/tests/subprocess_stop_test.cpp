/*
 * Tests how Subprocess ends a child on a stop request or when dropped. Each child is sh running a
 * script that may start a background sleep 30 as a grandchild and report its pid through a ready
 * file. A stopper thread requests the stop once that file appears, or before reading starts. The
 * checks, for both collect and stream, are that exit_code is -1 and earlier output is kept. They
 * also check that a child ignoring SIGTERM runs at least stop_grace_period, and that the
 * grandchild ends as well.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <kelvo/platform/subprocess.hpp>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>

namespace kelvo::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds every wait below, far above what the system needs and below the children's 30 s.
constexpr auto patience = 10s;

// The script starts `sleep 30` in the background and writes its pid to the file $READY.
const std::string start_grandchild =
    "sleep 30 & echo $! > \"$READY.part\"; mv \"$READY.part\" \"$READY\"; ";

class ReadyFile {
  public:
    // The pid and a process-wide counter keep paths distinct across parallel test processes and
    // within one.
    ReadyFile()
        : path_(testing::TempDir() + "kelvo-ready-" + std::to_string(::getpid()) + "-" +
                std::to_string(next_++)) {}
    ReadyFile(const ReadyFile&) = delete;
    ReadyFile& operator=(const ReadyFile&) = delete;
    ~ReadyFile() { std::remove(path_.c_str()); }

    Command sh(std::string script) const {
        // The script finds the ready path through the READY variable in its environment.
        return Command{
            .program = "sh", .args = {"-c", std::move(script)}, .env = {{"READY", path_}}};
    }

    // The grandchild's pid, or -1 if the file did not appear in time.
    pid_t await() const {
        for (const auto until = Clock::now() + patience; Clock::now() < until;) {
            pid_t pid = -1;
            // Extraction fails while the file is missing or empty. The script writes to .part and
            // renames, so the file appears whole and a partial pid is never read.
            if (std::ifstream(path_) >> pid) {
                return pid;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

  private:
    static inline std::atomic<int> next_ = 0;
    std::string path_;
};

// Gone, or a zombie that nobody reaps (the container's first process may not).
bool ends_in_time(pid_t pid) {
    for (const auto until = Clock::now() + patience; Clock::now() < until;) {
        // ESRCH from a signal-0 probe means the pid no longer exists.
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            return true;
        }
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
        // The state letter follows ") " after the command name; rfind is used because the name
        // itself may contain ')'.
        if (const auto end = stat.rfind(')');
            end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z') {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

enum class Reader { Collect, Stream };

struct Outcome {
    CollectedOutput output;
    Clock::duration elapsed;
};

// Stream lines come back joined with LF so that both readers compare alike.
Outcome run(Reader reader, const Command& command, std::stop_token stop) {
    const auto start = Clock::now();
    auto process = Subprocess::spawn(command);
    EXPECT_TRUE(process) << process.error().describe();
    // Leading its own group puts the child, and the grandchild it starts, in a group apart from
    // the test process.
    EXPECT_EQ(::getpgid(process->pid()), process->pid()) << "child leads its own group";
    CollectedOutput output;
    if (reader == Reader::Collect) {
        auto collected = std::move(*process).collect(stop);
        EXPECT_TRUE(collected) << collected.error().describe();
        output = *collected;
    } else {
        const LineHandlers handlers{.on_line = [&](OutputStream stream, std::string_view line) {
            (stream == OutputStream::Stdout ? output.out : output.err).append(line) += '\n';
        }};
        auto code = std::move(*process).stream(handlers, stop);
        EXPECT_TRUE(code) << code.error().describe();
        output.exit_code = *code;
    }
    return {output, Clock::now() - start};
}

struct StopCase {
    const char* name;
    std::string script;
    bool stop_first;  // requested before collect or stream, else once $READY appears
    bool ignores_term;
};

class Stopping : public testing::TestWithParam<std::tuple<Reader, StopCase>> {};

TEST_P(Stopping, EndsTheChildAndItsGroupKeepingEarlierOutput) {
    const auto& [reader, c] = GetParam();
    const ReadyFile ready;
    std::stop_source source;
    pid_t grandchild = -1;
    if (c.stop_first) {
        source.request_stop();
    }
    // The stopper writes grandchild before the join below, so reading it afterwards needs no other
    // synchronisation.
    std::jthread stopper([&] {
        if (!c.stop_first) {
            grandchild = ready.await();
            source.request_stop();
        }
    });
    const Outcome outcome = run(reader, ready.sh(c.script), source.get_token());
    stopper.join();

    // A stopped child reports exit code -1 in both readers.
    EXPECT_EQ(outcome.output.exit_code, -1);
    // Every child sleeps 30 s, so finishing under 20 s shows that the stop ended it.
    EXPECT_LT(outcome.elapsed, 20s) << "the stop did not end the child";
    if (c.ignores_term) {
        // The script traps TERM with an empty handler, so only a later SIGKILL can end it.
        EXPECT_GE(outcome.elapsed, stop_grace_period) << "SIGKILL came before the grace ended";
    }
    // When the stop comes before reading, the script may not have run, so no output or grandchild
    // is checked.
    if (!c.stop_first) {
        EXPECT_EQ(outcome.output.out, "out-before\n");
        EXPECT_EQ(outcome.output.err, "err-before\n");
        ASSERT_GT(grandchild, 0);
        EXPECT_TRUE(ends_in_time(grandchild)) << "grandchild " << grandchild << " survived";
    }
}

const std::string before_stop =
    "echo out-before; echo err-before >&2; " + start_grandchild + "sleep 30; wait";

INSTANTIATE_TEST_SUITE_P(
    Cases, Stopping,
    testing::Combine(testing::Values(Reader::Collect, Reader::Stream),
                     testing::Values(StopCase{"WhileRunning", before_stop, false, false},
                                     StopCase{"IgnoringTerm", "trap '' TERM; " + before_stop, false,
                                              true},
                                     StopCase{"BeforeReading", "sleep 30", true, false})),
    [](const auto& info) {
        // Names tests like CollectWhileRunning or StreamIgnoringTerm.
        return std::string(std::get<0>(info.param) == Reader::Collect ? "Collect" : "Stream") +
               std::get<1>(info.param).name;
    });

TEST(Subprocess, DroppedChildTakesItsGroupAlong) {
    const ReadyFile ready;
    pid_t grandchild = -1;
    {
        auto process = Subprocess::spawn(ready.sh(start_grandchild + "wait"));
        ASSERT_TRUE(process) << process.error().describe();
        // The process is destroyed at the end of this block, without collect or stream, once the
        // grandchild is known to be running.
        grandchild = ready.await();
    }
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(ends_in_time(grandchild)) << "grandchild " << grandchild << " survived";
}

}  // namespace
}  // namespace kelvo::platform
