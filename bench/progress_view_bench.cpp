// One frame of the build progress view at 200 × 60: render into a fresh buffer, diff it against
// the previous frame and write the changes to a string. The cost must not grow with the output.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <termui/output.hpp>
#include <termui/terminal.hpp>

#include "kelvo/builder/tui/build_view.hpp"

namespace {

using kelvo::builder::tui::BuildProgress;

BuildProgress model_with_output(std::size_t lines) {
    BuildProgress progress;
    progress.apply_event(kelvo::builder::StageStarted{
        .index = 0, .name = "builder", .base_image = "node:20-alpine"});
    for (std::size_t i = 0; i < 12; ++i) {
        progress.apply_event(kelvo::builder::InstructionStarted{
            .stage = 0,
            .index = i,
            .instruction = "Run(RunInstruction { command: Shell(\"npm ci\") })"});
        progress.apply_event(
            kelvo::builder::InstructionComplete{.stage = 0, .index = i, .cached = false});
    }
    progress.output.reserve(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        progress.apply_event(kelvo::builder::Output{
            .line = "npm http fetch GET 200 https://registry.example/pkg-" + std::to_string(i),
            .is_stderr = i % 7 == 0});
    }
    return progress;
}

// Alternates between following the tail and a page above it, so most frames change the output
// panel and the diff has something to write.
void BM_RenderAndDiff(benchmark::State& state) {
    BuildProgress progress = model_with_output(static_cast<std::size_t>(state.range(0)));
    const std::size_t tail = progress.scroll;
    const std::size_t page_up = tail > 20 ? tail - 20 : 0;
    std::string written;
    termui::Terminal terminal(termui::string_output(written), [] { return termui::Size{200, 60}; });
    bool up = false;
    for (auto _ : state) {
        progress.scroll = up ? page_up : tail;
        up = !up;
        written.clear();
        const auto drawn = terminal.draw(
            [&progress](termui::Buffer& buffer) { render(progress, buffer.area(), buffer); });
        if (!drawn) {
            state.SkipWithError("draw failed");
            break;
        }
        benchmark::DoNotOptimize(written.data());
    }
}
BENCHMARK(BM_RenderAndDiff)->Arg(10)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
