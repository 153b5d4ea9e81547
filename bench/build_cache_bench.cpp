// The instruction cache: kelvo's library with the cache on against `buildah bud --layers` on
// the same 12-instruction file, context and isolation. Each run starts cold (the file's first
// instruction carries the run's number, so neither side finds anything of an earlier run) and
// builds three times: the first build, an unchanged rebuild, and a rebuild after a change to a
// file copied late. Which side goes first alternates run by run; figures are medians of the
// per-run ratios.

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <kelvo/builder/image_builder.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.hpp"
#include "bench_workspace.hpp"
#include "child_process.hpp"
#include "figure.hpp"
#include "measures.hpp"

namespace {

using kelvo::bench::BenchWorkspace;

// Each run gets its own context, tags and BENCH_RUN value, so every phase collects three cold
// samples, and each median in the table is taken over those three values.
constexpr int kRuns = 3;

// Each phase pairs a printed title with the highest median kelvo/bud wall-time ratio at which its
// figure still passes.
struct Phase {
    const char* title;
    double target;
};
// main indexes these by position, and index 2 is where data/two.txt is rewritten before building,
// so the order here must match the build order; for example, the unchanged rebuild passes only if
// kelvo takes at most 0.60 of bud's time.
constexpr std::array kPhases{Phase{"first build with the cache on", 1.00},
                             Phase{"unchanged rebuild", 0.60},
                             Phase{"rebuild after a change to a file copied late", 0.90}};

// The run number goes in as "BENCH_RUN=<run>" (run 1 gives BENCH_RUN=1), which is what makes the
// first instruction's text, and so every cache key after it, differ between runs.
std::string dockerfile(const BenchWorkspace& workspace, int run) {
    return kelvo::bench::twelve_instructions(workspace.base_image(),
                                             fmt::format("BENCH_RUN={}", run));
}

// The clock starts before ImageBuilder::create, so construction counts in the wall time; the
// receiver is held for the whole build but never read. Only build failures get the "kelvo: "
// prefix, not create failures.
std::expected<double, std::string> build_with_kelvo(const std::filesystem::path& context,
                                                    const std::string& tag) {
    auto [sender, receiver] = kelvo::platform::make_channel<kelvo::builder::BuildEvent>();
    const auto start = std::chrono::steady_clock::now();
    auto created = kelvo::builder::ImageBuilder::create(context);
    if (!created) {
        return std::unexpected(created.error().message());
    }
    auto built = std::move(*created).tag(tag).cache(true).event_sender(std::move(sender)).build();
    const double wall = kelvo::bench::seconds_since(start);
    if (!built) {
        return std::unexpected("kelvo: " + built.error().message());
    }
    return wall;
}

// With --layers, bud keeps intermediate layers the way kelvo's cache does, and its process
// start-up is inside the timed span; a failure returns bud's captured stderr.
std::expected<double, std::string> build_with_bud(const std::filesystem::path& context,
                                                  const std::string& tag) {
    const auto start = std::chrono::steady_clock::now();
    const auto built = kelvo::bench::run_captured(
        "buildah",
        {"bud", "--layers", "-f", (context / "Dockerfile").string(), "-t", tag, context.string()});
    const double wall = kelvo::bench::seconds_since(start);
    if (!built.succeeded()) {
        return std::unexpected("buildah bud failed: " + built.err);
    }
    return wall;
}

// Each line of `buildah images` output becomes one set element under the given Go template, so
// duplicate lines collapse and the cleanup's comparisons with the earlier snapshot are set
// lookups.
std::set<std::string> listed(const std::string& format) {
    std::set<std::string> lines;
    std::istringstream text(
        kelvo::bench::run_captured(
            "buildah", {"images", "--all", "--noheading", "--no-trunc", "--format", format})
            .out);
    for (std::string line; std::getline(text, line);) {
        lines.insert(line);
    }
    return lines;
}

// The temporary stream truncates the file and is closed at the end of the statement, so the new
// text is on disk before the next build reads the context.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

}  // namespace

// The last argument 0 keeps any BUILDAH_ISOLATION the caller set and falls back to chroot
// otherwise; buildah children inherit it.
int main() {
    ::setenv("BUILDAH_ISOLATION", "chroot", 0);
    auto workspace = BenchWorkspace::create();
    if (!workspace) {
        fmt::print(stderr, "build cache: {}\n", workspace.error());
        return 1;
    }
    // What both caches leave goes at the end: kelvo's named images and bud's unnamed ones.
    const std::set<std::string> images_before = listed("{{.ID}}");
    const std::set<std::string> names_before = listed("{{.Name}}:{{.Tag}}");

    fmt::print(
        "Build cache: kelvo (ImageBuilder, cache on) against buildah bud --layers\n"
        "12 instructions, 2 COPY from the context; isolation {}; {} cold runs, alternating; "
        "medians\n\n",
        ::getenv("BUILDAH_ISOLATION"), kRuns);
    // Indexed [phase][run]; a ratio is kept per run because the median of the ratios can differ
    // from the ratio of the medians.
    std::array<std::vector<double>, kPhases.size()> ratios;
    std::array<std::vector<double>, kPhases.size()> kelvo_walls;
    std::array<std::vector<double>, kPhases.size()> bud_walls;
    int status = 0;
    // Checking status stops further runs after a failure while still letting the cleanup below
    // run.
    for (int run = 0; run < kRuns && status == 0; ++run) {
        const auto context = (*workspace)
                                 ->context(fmt::format("cache-{}", run),
                                           {{"Dockerfile", dockerfile(**workspace, run)},
                                            {"hello.txt", "hello\n"},
                                            {"data/two.txt", "two\n"}});
        if (!context) {
            fmt::print(stderr, "build cache: {}\n", context.error());
            return 1;
        }
        // Each side keeps one tag for all three phases of a run, so both rebuilds reuse the name
        // the first build set.
        const std::string kelvo_tag = (*workspace)->name(fmt::format("kelvo-cache-{}", run));
        const std::string bud_tag = (*workspace)->name(fmt::format("bud-cache-{}", run));
        for (std::size_t phase = 0; phase < kPhases.size(); ++phase) {
            // The new text includes the run number, so run 0 writes "changed 0\n", which differs
            // from "two\n" and from every other run's text.
            if (phase == 2) {
                write_file(*context / "data/two.txt", fmt::format("changed {}\n", run));
            }
            std::expected<double, std::string> kelvo;
            std::expected<double, std::string> bud;
            // Even runs build kelvo first and odd runs build bud first, so with three runs kelvo
            // leads in runs 0 and 2.
            if (run % 2 == 0) {
                kelvo = build_with_kelvo(*context, kelvo_tag);
                bud = build_with_bud(*context, bud_tag);
            } else {
                bud = build_with_bud(*context, bud_tag);
                kelvo = build_with_kelvo(*context, kelvo_tag);
            }
            // If both sides failed, only kelvo's error is printed; the break and the status end
            // all building, and no table is printed.
            if (!kelvo || !bud) {
                fmt::print(stderr, "build cache: {}\n", !kelvo ? kelvo.error() : bud.error());
                status = 1;
                break;
            }
            kelvo_walls[phase].push_back(*kelvo);
            bud_walls[phase].push_back(*bud);
            // A ratio below 1 means kelvo was faster: 0.9 s against 1.5 s gives 0.60, which just
            // meets the unchanged-rebuild target.
            ratios[phase].push_back(*kelvo / *bud);
        }
    }

    // New names under localhost/kelvo-cache: are removed by name first; the pass over IDs below
    // then force-removes every image ID that was not there at the start, bud's unnamed layers
    // included.
    for (const std::string& name : listed("{{.Name}}:{{.Tag}}")) {
        if (!names_before.contains(name) && name.starts_with("localhost/kelvo-cache:")) {
            kelvo::bench::run_captured("buildah", {"rmi", name});
        }
    }
    for (const std::string& id : listed("{{.ID}}")) {
        if (!images_before.contains(id)) {
            kelvo::bench::run_captured("buildah", {"rmi", "--force", id});
        }
    }
    // This return comes after the cleanup, so a failed run's images are removed as well.
    if (status != 0) {
        return status;
    }

    fmt::print("{:<48} {:>8} {:>8} {:>10} {:>8}\n", "phase", "kelvo s", "bud s", "kelvo/bud",
               "target");
    for (std::size_t phase = 0; phase < kPhases.size(); ++phase) {
        fmt::print("{:<48} {:>8.2f} {:>8.2f} {:>10.2f} {:>8.2f}\n", kPhases[phase].title,
                   kelvo::bench::median(kelvo_walls[phase]), kelvo::bench::median(bud_walls[phase]),
                   kelvo::bench::median(ratios[phase]), kPhases[phase].target);
    }
    fmt::print("\n");
    // Each figure passes when its median ratio is at or below the phase's target.
    for (std::size_t phase = 0; phase < kPhases.size(); ++phase) {
        const double ratio = kelvo::bench::median(ratios[phase]);
        kelvo::bench::print_figure(
            fmt::format("build cache, {}, kelvo/bud --layers wall time", kPhases[phase].title),
            fmt::format("{:.2f}", ratio), fmt::format("<= {:.2f}", kPhases[phase].target),
            ratio <= kPhases[phase].target);
    }
    return 0;
}
