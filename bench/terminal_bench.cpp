// Cost of one frame of the drawing surface on a 200×60 screen: comparing it with the
// previous frame and producing the bytes for what changed.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "termui/terminal.hpp"

namespace {

constexpr termui::Size screen{200, 60};

// A full screen of text in the given letter, with a few styled runs per row.
termui::Buffer frame(char letter) {
    termui::Buffer buffer(termui::Rect{0, 0, screen.width, screen.height});
    const std::string row(screen.width, letter);
    for (std::uint16_t y = 0; y < screen.height; ++y) {
        buffer.set_string(0, y, row, termui::Style{});
        buffer.set_style(termui::Rect{10, y, 40, 1}, termui::Style{.fg = termui::Color::Cyan});
        buffer.set_style(
            termui::Rect{60, y, 20, 1},
            termui::Style{.bg = termui::Color::Blue, .add_modifier = termui::Modifier::Bold});
    }
    return buffer;
}

// Draws `frames` in turn, the first once before timing starts.
void draw_alternating(benchmark::State& state, const std::array<termui::Buffer, 2>& frames) {
    std::string sink;
    termui::Terminal terminal(termui::string_output(sink), [] { return screen; });
    std::size_t next = 0;
    const auto draw = [&] {
        sink.clear();
        const auto& shown = frames[next];
        next = 1 - next;
        if (!terminal.draw([&](termui::Buffer& buffer) { buffer = shown; })) {
            state.SkipWithError("draw failed");
        }
    };
    draw();
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sink.size()));
}

void BM_DrawFrameOneCellChanged(benchmark::State& state) {
    std::array<termui::Buffer, 2> frames{frame('a'), frame('a')};
    frames[1].set_string(100, 30, "x", termui::Style{});
    draw_alternating(state, frames);
}
BENCHMARK(BM_DrawFrameOneCellChanged);

void BM_DrawFrameAllCellsChanged(benchmark::State& state) {
    draw_alternating(state, {frame('a'), frame('b')});
}
BENCHMARK(BM_DrawFrameAllCellsChanged);

}  // namespace

BENCHMARK_MAIN();
