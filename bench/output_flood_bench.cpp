// Output flood: a RUN printing 1,000,000 lines (60 MB) built through the library, every line
// carried by the event channel into a BuildProgress on a display thread, as the program does.
// Against it, the same steps done by hand with buildah, the RUN's output thrown away by the
// kernel. Also the process's peak memory, which holds the display's copy of the output, and
// the peak of a build whose RUN prints one 200 MB line without a newline.

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <kelvo/builder/image_builder.hpp>
#include <kelvo/builder/tui/build_progress.hpp>
#include <kelvo/platform/subprocess.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_workspace.hpp"
#include "child_process.hpp"
#include "figure.hpp"
#include "measures.hpp"

namespace {

using kelvo::bench::BenchWorkspace;
using kelvo::builder::tui::BuildProgress;

// Each side builds five times, and every figure is a median over those five values.
constexpr int kRuns = 5;
// got_every_flood_line compares the display's line count with this value, so it must equal the
// loop bound in kFloodCommand.
constexpr std::size_t kLines = 1'000'000;
// 1,000,000 × 60 = 60,000,000 bytes, which prints as 60 MB when divided by kMegabyte.
constexpr std::size_t kOutputBytes = kLines * 60;  // 59 characters and a line feed each
constexpr std::string_view kFloodCommand =
    R"(awk 'BEGIN { for (i = 0; i < 1000000; i++) )"
    R"(printf "flood line %08d abcdefghijklmnopqrstuvwxyz0123456789abc\n", i }')";
// kelvo's median wall time may be at most 1.15 times that of the same steps done by hand.
constexpr double kWallRatioTarget = 1.15;
constexpr double kMegabyte = 1e6;
// 1.5 × 60,000,000 + 30,000,000 = 120,000,000 bytes, printed as a 120.0 MB target.
constexpr double kMemoryTarget = 1.5 * static_cast<double>(kOutputBytes) + 30 * kMegabyte;
// This must equal what kLongLineCommand prints, 200,000 × 1,000 bytes, because
// got_the_long_line_cut derives the expected count of dropped bytes from it.
constexpr std::size_t kLongLineBytes = 200'000'000;
// 200,000 times 1,000 x, and no newline.
constexpr std::string_view kLongLineCommand =
    R"(awk 'BEGIN { s = sprintf("%1000s", ""); gsub(/ /, "x", s); )"
    R"(for (i = 0; i < 200000; i++) printf "%s", s }')";
// The limit is half the line's size, so a process that kept the whole line in memory would miss
// it.
constexpr double kLongLineMemoryTarget = 100 * kMegabyte;

// The program's loop less the drawing, whose cost progress_view_bench measures: take in
// everything queued, then wait up to 50 ms for a key.
void follow(kelvo::builder::EventReceiver& receiver, BuildProgress& progress) {
    // The loop ends only on Disconnected, which comes once the build has ended and the sender is
    // gone; any other receive error sleeps 50 ms and then polls again.
    for (;;) {
        auto events = receiver.try_recv_all();
        if (events) {
            for (kelvo::builder::BuildEvent& event : *events) {
                progress.apply_event(std::move(event));
            }
        } else if (events.error() == kelvo::platform::RecvError::Disconnected) {
            return;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// Takes the sender by value so that it is gone, and the display thread told, when the build
// ends, whichever way it ends.
kelvo::builder::Result<kelvo::builder::BuildResult> build(const std::filesystem::path& context,
                                                          const std::string& tag,
                                                          kelvo::builder::EventSender sender) {
    auto created = kelvo::builder::ImageBuilder::create(context);
    if (!created) {
        return std::unexpected(created.error());
    }
    // The sender is moved into the builder, so it stops existing when the build ends, with or
    // without an error.
    return std::move(*created)
        .dockerfile(context / "Dockerfile")
        .tag(tag)
        .event_sender(std::move(sender))
        .build();
}

struct KelvoRun {
    double wall = 0;
    // User and system time of this process's threads, buildah excluded: what carrying the
    // output costs.
    double own_cpu = 0;
    // The bytes the display model's output has allocated after the build, read from
    // progress.output.allocated_bytes().
    std::size_t model_bytes = 0;
};

// Builds `context` with a display thread following it; `check` says what is wrong with the
// output the display got, if anything.
std::expected<KelvoRun, std::string> build_with_kelvo(
    const std::filesystem::path& context, const std::string& tag,
    const std::function<std::optional<std::string>(const BuildProgress&)>& check) {
    // progress and receiver are declared before the thread and passed to it by reference; the
    // display thread is the only one that writes to progress, and this thread reads it only after
    // the join.
    BuildProgress progress;
    auto [sender, receiver] = kelvo::platform::make_channel<kelvo::builder::BuildEvent>();
    // No return comes between starting the thread and the join, so the thread never outlives
    // progress or receiver, even when the build fails.
    std::thread display(follow, std::ref(receiver), std::ref(progress));
    const auto start = std::chrono::steady_clock::now();
    const double cpu_before = kelvo::bench::own_cpu_seconds();
    const auto built = build(context, tag, std::move(sender));
    // Wall time is read before the join, so it leaves out the display catching up after the build;
    // own CPU is read after the join and includes that work.
    const double wall = kelvo::bench::seconds_since(start);
    display.join();
    const double own_cpu = kelvo::bench::own_cpu_seconds() - cpu_before;
    if (!built) {
        return std::unexpected(built.error().message());
    }
    // The output check runs only after a successful build.
    if (auto wrong = check(progress)) {
        return std::unexpected(std::move(*wrong));
    }
    return KelvoRun{
        .wall = wall, .own_cpu = own_cpu, .model_bytes = progress.output.allocated_bytes()};
}

// Only the number of lines is checked, not their text.
std::optional<std::string> got_every_flood_line(const BuildProgress& progress) {
    if (progress.output.size() != kLines) {
        return fmt::format("the display got {} lines, not {}", progress.output.size(), kLines);
    }
    return std::nullopt;
}

std::expected<KelvoRun, std::string> flood_with_kelvo(const std::filesystem::path& context,
                                                      const std::string& tag) {
    return build_with_kelvo(context, tag, got_every_flood_line);
}

// The one line, cut to its first bytes with the count of the rest.
std::optional<std::string> got_the_long_line_cut(const BuildProgress& progress) {
    // The marker carries the number of bytes dropped from the line, kLongLineBytes less
    // max_line_bytes; the one expected line is max_line_bytes 'x' characters followed by that
    // marker.
    const std::string marker =
        kelvo::platform::cut_line_marker(kLongLineBytes - kelvo::platform::max_line_bytes);
    if (progress.output.size() != 1 ||
        progress.output[0].text != std::string(kelvo::platform::max_line_bytes, 'x') + marker) {
        return fmt::format("the display got {} lines, not the one line ending \"{}\"",
                           progress.output.size(), marker);
    }
    return std::nullopt;
}

struct LongLineFigures {
    double wall = 0;
    std::uint64_t peak = 0;
};

// One build, no alternation; the peak it reports is the process's peak so far, so it means
// something only because main runs it before any flood build.
std::expected<LongLineFigures, std::string> long_line(const BenchWorkspace& workspace) {
    const auto context = workspace.context(
        "long-line", {{"Dockerfile", fmt::format("FROM {}\nRUN {}\n", workspace.base_image(),
                                                 kLongLineCommand)}});
    if (!context) {
        return std::unexpected(context.error());
    }
    const std::string tag = workspace.name("long-line");
    const auto built = build_with_kelvo(*context, tag, got_the_long_line_cut);
    // The image is removed before the error check, so a successful build's image is gone even if
    // the output check then fails.
    kelvo::bench::run_captured("buildah", {"rmi", tag});
    if (!built) {
        return std::unexpected("kelvo build of the long line failed: " + built.error());
    }
    return LongLineFigures{.wall = built->wall, .peak = kelvo::bench::peak_resident_bytes()};
}

struct ByHandRun {
    double wall = 0;
    double run_wall = 0;  // `buildah run` alone
};

// What the build does, typed by hand: from, run with the output to /dev/null, commit, rm.
std::expected<ByHandRun, std::string> flood_by_hand(const BenchWorkspace& workspace,
                                                    const std::string& tag) {
    const std::string container = workspace.name("flood-container");
    // The timed span covers from, run, commit and rm, the steps the build does, while run_wall
    // covers only the run.
    const auto start = std::chrono::steady_clock::now();
    const auto from = kelvo::bench::run_captured(
        "buildah", {"from", "--name", container, workspace.base_image()});
    // A failed `from` returns before any container exists, so there is nothing for rm to remove.
    if (!from.succeeded()) {
        return std::unexpected("buildah from failed: " + from.err);
    }
    const auto run_start = std::chrono::steady_clock::now();
    const auto ran = kelvo::bench::run_discarding_output(
        "buildah", {"run", container, "--", "/bin/sh", "-c", std::string(kFloodCommand)});
    const double run_wall = kelvo::bench::seconds_since(run_start);
    const auto committed = kelvo::bench::run_captured("buildah", {"commit", container, tag});
    // rm runs whether the run or commit succeeded, so the container is gone before any error is
    // returned.
    kelvo::bench::run_captured("buildah", {"rm", container});
    const double wall = kelvo::bench::seconds_since(start);
    // Both stderr texts are joined, whichever of the two steps failed.
    if (!ran.succeeded() || !committed.succeeded()) {
        return std::unexpected("buildah run or commit failed: " + ran.err + committed.err);
    }
    return ByHandRun{.wall = wall, .run_wall = run_wall};
}

struct FloodFigures {
    double kelvo_wall = 0;
    double kelvo_own_cpu = 0;
    double by_hand_wall = 0;
    double run_wall = 0;
    double ratio = 0;
    // run_wall is part of wall, so ratio_to_run is always at least ratio.
    double ratio_to_run = 0;  // the whole build against `buildah run` alone
    std::size_t model_bytes = 0;
};

std::expected<FloodFigures, std::string> measure(const BenchWorkspace& workspace) {
    const auto context = workspace.context(
        "flood",
        {{"Dockerfile", fmt::format("FROM {}\nRUN {}\n", workspace.base_image(), kFloodCommand)}});
    if (!context) {
        return std::unexpected(context.error());
    }
    std::vector<double> kelvo_walls;
    std::vector<double> kelvo_own_cpus;
    std::vector<double> by_hand_walls;
    std::vector<double> run_walls;
    std::vector<double> ratios;
    std::vector<double> ratios_to_run;
    // This holds the last run's value, not a median.
    std::size_t model_bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string kelvo_tag = workspace.name(fmt::format("flood-kelvo{}", run));
        const std::string by_hand_tag = workspace.name(fmt::format("flood-hand{}", run));
        std::expected<KelvoRun, std::string> kelvo;
        std::expected<ByHandRun, std::string> by_hand;
        // Alternating the order keeps a warm or busy machine from favouring either side.
        if (run % 2 == 0) {
            kelvo = flood_with_kelvo(*context, kelvo_tag);
            by_hand = flood_by_hand(workspace, by_hand_tag);
        } else {
            by_hand = flood_by_hand(workspace, by_hand_tag);
            kelvo = flood_with_kelvo(*context, kelvo_tag);
        }
        if (!kelvo) {
            return std::unexpected("kelvo build failed: " + kelvo.error());
        }
        if (!by_hand) {
            return std::unexpected(by_hand.error());
        }
        // Both images are removed on every run, so storage stays the same size from run to run.
        kelvo::bench::run_captured("buildah", {"rmi", kelvo_tag, by_hand_tag});
        kelvo_walls.push_back(kelvo->wall);
        kelvo_own_cpus.push_back(kelvo->own_cpu);
        by_hand_walls.push_back(by_hand->wall);
        run_walls.push_back(by_hand->run_wall);
        ratios.push_back(kelvo->wall / by_hand->wall);
        ratios_to_run.push_back(kelvo->wall / by_hand->run_wall);
        model_bytes = kelvo->model_bytes;
    }
    return FloodFigures{.kelvo_wall = kelvo::bench::median(kelvo_walls),
                        .kelvo_own_cpu = kelvo::bench::median(kelvo_own_cpus),
                        .by_hand_wall = kelvo::bench::median(by_hand_walls),
                        .run_wall = kelvo::bench::median(run_walls),
                        .ratio = kelvo::bench::median(ratios),
                        .ratio_to_run = kelvo::bench::median(ratios_to_run),
                        .model_bytes = model_bytes};
}

}  // namespace

int main() {
    ::setenv("BUILDAH_ISOLATION", "chroot", 0);
    auto workspace = BenchWorkspace::create();
    if (!workspace) {
        fmt::print(stderr, "output flood: {}\n", workspace.error());
        return 1;
    }
    // This is the process's peak before any build, printed as a baseline.
    const std::uint64_t resident_before = kelvo::bench::peak_resident_bytes();
    // The long line first, with the peak measured from a start that holds no flood.
    const auto long_line_figures = long_line(**workspace);
    if (!long_line_figures) {
        fmt::print(stderr, "output flood: {}\n", long_line_figures.error());
        return 1;
    }
    // Resetting means the flood's peak leaves out the long line's 200 MB; if the reset fails, the
    // flood figure would include it, so the run stops.
    if (!kelvo::bench::reset_peak_resident()) {
        fmt::print(stderr, "output flood: cannot start the peak memory over\n");
        return 1;
    }
    const auto figures = measure(**workspace);
    if (!figures) {
        fmt::print(stderr, "output flood: {}\n", figures.error());
        return 1;
    }
    // This peak covers all five flood builds and all by-hand runs since the reset.
    const auto peak = static_cast<double>(kelvo::bench::peak_resident_bytes());
    const auto long_line_peak = static_cast<double>(long_line_figures->peak);

    fmt::print(
        "Output flood: one RUN printing {} lines ({:.0f} MB), {} runs each, alternating; medians\n"
        "kelvo: ImageBuilder, events drained into a BuildProgress on a display thread\n"
        "by hand: buildah from; buildah run (output > /dev/null); buildah commit; buildah rm\n\n",
        kLines, static_cast<double>(kOutputBytes) / kMegabyte, kRuns);
    fmt::print("kelvo build                 {:>8.2f} s   kelvo's own CPU {:.2f} s\n",
               figures->kelvo_wall, figures->kelvo_own_cpu);
    fmt::print("by hand                     {:>8.2f} s   of which buildah run {:.2f} s\n",
               figures->by_hand_wall, figures->run_wall);
    fmt::print("kelvo / by hand             {:>8.2f}     target <= {:.2f}\n", figures->ratio,
               kWallRatioTarget);
    fmt::print("kelvo / buildah run alone   {:>8.2f}     (from, commit and rm on one side only)\n",
               figures->ratio_to_run);
    fmt::print(
        "peak resident memory        {:>8.1f} MB  target <= {:.1f} MB (1.5 x output + 30 MB)\n",
        peak / kMegabyte, kMemoryTarget / kMegabyte);
    fmt::print("  before the first build    {:>8.1f} MB\n",
               static_cast<double>(resident_before) / kMegabyte);
    fmt::print(
        "  display model's output    {:>8.1f} MB  every line kept: text in blocks, 8 bytes of "
        "index a line\n\n",
        static_cast<double>(figures->model_bytes) / kMegabyte);
    fmt::print("Long line: one RUN printing {:.0f} MB without a newline, one build\n",
               static_cast<double>(kLongLineBytes) / kMegabyte);
    fmt::print("kelvo build                 {:>8.2f} s\n", long_line_figures->wall);
    fmt::print("peak resident memory        {:>8.1f} MB  target <= {:.1f} MB\n\n",
               long_line_peak / kMegabyte, kLongLineMemoryTarget / kMegabyte);

    // Each figure passes when its measured value is at or below its target; the long-line figure
    // is checked against its own 100 MB limit.
    kelvo::bench::print_figure("output flood, kelvo build / the same steps by hand (wall)",
                               fmt::format("{:.2f}", figures->ratio),
                               fmt::format("<= {:.2f}", kWallRatioTarget),
                               figures->ratio <= kWallRatioTarget);
    kelvo::bench::print_figure("output flood, peak resident memory",
                               fmt::format("{:.1f} MB for {:.0f} MB of output", peak / kMegabyte,
                                           static_cast<double>(kOutputBytes) / kMegabyte),
                               fmt::format("<= {:.1f} MB", kMemoryTarget / kMegabyte),
                               peak <= kMemoryTarget);
    kelvo::bench::print_figure(
        "long line, peak resident memory",
        fmt::format("{:.1f} MB for one line of {:.0f} MB without a newline",
                    long_line_peak / kMegabyte, static_cast<double>(kLongLineBytes) / kMegabyte),
        fmt::format("<= {:.1f} MB", kLongLineMemoryTarget / kMegabyte),
        long_line_peak <= kLongLineMemoryTarget);
    return 0;
}
