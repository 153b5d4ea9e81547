// One frame of the build progress view at 200 × 60: render into a fresh buffer, diff it against
// the previous frame and write the changes to a string. The cost must not grow with the output:
// the figure is the median frame with 1,000,000 output lines over the median with 10.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string>
#include <termui/output.hpp>
#include <termui/terminal.hpp>
#include <vector>

#include "figure.hpp"
#include "kelvo/builder/tui/build_view.hpp"

namespace {

using kelvo::builder::tui::BuildProgress;

constexpr double kRatioTarget = 1.5;

// Built once per size: filling a million lines takes longer than the frames measured with it.
BuildProgress& model_with_output(std::size_t lines) {
    static std::map<std::size_t, BuildProgress> models;
    const auto [found, added] = models.try_emplace(lines);
    BuildProgress& progress = found->second;
    if (!added) {
        return progress;
    }
    progress.apply_event(kelvo::builder::StageStarted{
        .index = 0, .name = "builder", .base_image = "node:20-alpine"});
    for (std::size_t i = 0; i < 12; ++i) {
        progress.apply_event(kelvo::builder::InstructionStarted{
            .stage = 0,
            .index = i,
            .instruction = {},
            .text = "Run(RunInstruction { command: Shell(\"npm ci\") })"});
        progress.apply_event(
            kelvo::builder::InstructionComplete{.stage = 0, .index = i, .cached = false});
    }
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
    BuildProgress& progress = model_with_output(static_cast<std::size_t>(state.range(0)));
    const std::size_t count = progress.output.size();
    const kelvo::builder::tui::OutputScroll tail;
    const kelvo::builder::tui::OutputScroll page_up{.first = count > 60 ? count - 60 : 0,
                                                    .follows_tail = false};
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
    // Following the tail again, as built, for the next run on the same model.
    progress.scroll = tail;
}
BENCHMARK(BM_RenderAndDiff)
    ->Arg(10)
    ->Arg(1'000'000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The console table as usual, keeping the median CPU time per frame of each output size: a
// frame never waits, so wall time only adds what other processes on the machine took.
class MedianKeeper : public benchmark::ConsoleReporter {
  public:
    MedianKeeper() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.args] = run.GetAdjustedCPUTime();
            }
        }
    }

    const std::map<std::string, double>& medians() const { return medians_; }

  private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto small = reporter.medians().find("10");
    const auto large = reporter.medians().find("1000000");
    // A filter may have left one of them out.
    if (small == reporter.medians().end() || large == reporter.medians().end()) {
        return 0;
    }
    const double ratio = large->second / small->second;
    kelvo::bench::print_figure(
        "frame cost, 1,000,000 output lines / 10 lines (median CPU time per frame)",
        fmt::format("{:.2f} ({:.1f} us / {:.1f} us)", ratio, large->second, small->second),
        fmt::format("<= {:.1f}", kRatioTarget), ratio <= kRatioTarget);
    return 0;
}
