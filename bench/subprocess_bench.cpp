// Line throughput of a streamed child: how fast output lines reach the caller.

#include <benchmark/benchmark.h>

#include <kelvo/platform/subprocess.hpp>
#include <string>

namespace {

using kelvo::platform::Command;
using kelvo::platform::LineHandlers;
using kelvo::platform::OutputStream;
using kelvo::platform::Subprocess;

// Runs `sh -c script` once per iteration and sends both output streams through one handler, which
// counts lines and bytes over all iterations together; each line adds one byte for its line break.
void stream_lines(benchmark::State& state, std::string script) {
    const auto lines_per_run = state.range(0);
    const Command command{.program = "sh", .args = {"-c", std::move(script)}};
    std::int64_t lines = 0;
    std::int64_t bytes = 0;
    const LineHandlers handlers{.on_line = [&](OutputStream, std::string_view line) {
        ++lines;
        bytes += static_cast<std::int64_t>(line.size()) + 1;
    }};
    for (auto _ : state) {
        auto process = Subprocess::spawn(command);
        if (!process) {
            state.SkipWithError(process.error().describe().c_str());
            return;
        }
        // `stream` consumes the process; it fails as a whole if the child could not be streamed,
        // and a nonzero exit code also ends the bench.
        auto code = std::move(*process).stream(handlers);
        if (!code || *code != 0) {
            state.SkipWithError("the child failed");
            return;
        }
    }
    // The total must be `range(0)` lines per iteration: for 200000 lines over 3 iterations,
    // 600000. An early return above skips this check.
    if (lines != lines_per_run * static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("lines were lost");
    }
    // Items per second then reads as lines per second.
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(bytes);
}

void BM_StreamStdout(benchmark::State& state) {
    stream_lines(state, "seq 1 " + std::to_string(state.range(0)));
}
BENCHMARK(BM_StreamStdout)->Arg(200000)->Unit(benchmark::kMillisecond);

// Half the lines on each stream, both pipes busy at once.
void BM_StreamBothStreams(benchmark::State& state) {
    // Each stream gets `range(0) / 2` lines, so the argument must be even for the two halves to
    // add up to the count checked in `stream_lines`.
    const std::string half = std::to_string(state.range(0) / 2);
    // One `seq` runs in the background on standard output and the other on standard error; `wait`
    // keeps the shell alive until both have finished.
    stream_lines(state, "seq 1 " + half + " & seq 1 " + half + " >&2; wait");
}
BENCHMARK(BM_StreamBothStreams)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_CollectStdout(benchmark::State& state) {
    const Command command{.program = "sh",
                          .args = {"-c", "seq 1 " + std::to_string(state.range(0))}};
    for (auto _ : state) {
        auto process = Subprocess::spawn(command);
        if (!process) {
            state.SkipWithError(process.error().describe().c_str());
            return;
        }
        auto output = std::move(*process).collect();
        if (!output) {
            state.SkipWithError(output.error().describe().c_str());
            return;
        }
        benchmark::DoNotOptimize(output->out.data());
    }
    // `collect` hands back the whole output at once, so the item count comes from the argument
    // rather than from counting lines.
    state.SetItemsProcessed(state.range(0) * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CollectStdout)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
