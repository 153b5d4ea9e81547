// Build overhead: kelvo's library against `buildah bud --layers=false` on the same build file,
// context and isolation, alternating which goes first, five runs each. kelvo starts one
// buildah process per step, so what it adds is those start-ups and its own work between them;
// the second figure is that own work (its CPU time, children excluded) against its wall time.
// The `kelvo` program (named by $KELVO) builds the same file as a third side, as scripts run it:
// a process of its own, plain progress thrown away, without the cache (bud keeps no layers).

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <kelvo/builder/image_builder.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_files.hpp"
#include "bench_workspace.hpp"
#include "child_process.hpp"
#include "figure.hpp"
#include "measures.hpp"

namespace {

using kelvo::bench::BenchWorkspace;
using kelvo::bench::ContextFiles;

constexpr int kRuns = 5;
constexpr double kRatioTarget = 1.10;
// Stages chained by COPY --from: kelvo must be as fast as bud.
constexpr double kChainedRatioTarget = 1.00;
// Where stages run at once, kelvo must beat bud, which runs them one after the other.
constexpr double kParallelRatioTarget = 0.75;
constexpr double kOwnCpuTarget = 0.02;

struct BuildCase {
    std::string key;
    std::string title;
    ContextFiles files;  // the Dockerfile among them
    double ratio_target = kRatioTarget;
};

BuildCase single_stage(const BenchWorkspace& workspace) {
    const std::string dockerfile = kelvo::bench::twelve_instructions(workspace.base_image());
    return {
        .key = "a",
        .title = "1 stage, 12 instructions",
        .files = {{"Dockerfile", dockerfile}, {"hello.txt", "hello\n"}, {"data/two.txt", "two\n"}}};
}

// Stage names carry the workspace's id, and so do the intermediate images kelvo names after
// them: whatever a failed run leaves is removed with the workspace.
BuildCase three_stages(const BenchWorkspace& workspace) {
    const std::string deps = workspace.name("deps");
    const std::string compile = workspace.name("compile");
    const std::string dockerfile = fmt::format(
        "FROM {base} AS {deps}\n"
        "RUN mkdir -p /out && echo deps > /out/deps.txt\n"
        "FROM {base} AS {compile}\n"
        "WORKDIR /src\n"
        "COPY --from={deps} /out/deps.txt ./\n"
        "RUN cat deps.txt > built.txt && echo compiled >> built.txt\n"
        "FROM {base}\n"
        "COPY --from={compile} /src/built.txt /app/built.txt\n"
        "CMD [\"cat\", \"/app/built.txt\"]\n",
        fmt::arg("base", workspace.base_image()), fmt::arg("deps", deps),
        fmt::arg("compile", compile));
    return {.key = "b",
            .title = "3 stages, COPY --from",
            .files = {{"Dockerfile", dockerfile}},
            .ratio_target = kChainedRatioTarget};
}

BuildCase configuration_only(const BenchWorkspace& workspace) {
    std::string dockerfile = fmt::format("FROM {}\n", workspace.base_image());
    for (int i = 1; i <= 12; ++i) {
        dockerfile += fmt::format("ENV SETTING_{:02}=value-{:02}\n", i, i);
    }
    for (int i = 1; i <= 10; ++i) {
        dockerfile += fmt::format("LABEL org.example.label-{:02}=value-{:02}\n", i, i);
    }
    for (int i = 1; i <= 5; ++i) {
        dockerfile += fmt::format("WORKDIR /srv/dir-{}\n", i);
        dockerfile += fmt::format("EXPOSE {}\n", 8000 + i);
    }
    dockerfile +=
        "USER nobody\n"
        "USER root\n"
        "USER nobody\n"
        "STOPSIGNAL SIGTERM\n"
        "VOLUME /data\n"
        "SHELL [\"/bin/sh\", \"-c\"]\n"
        "ENTRYPOINT [\"/bin/sh\", \"-c\"]\n"
        "CMD [\"echo ready\"]\n";
    return {.key = "c",
            .title = "1 stage, 40 configuration instructions",
            .files = {{"Dockerfile", dockerfile}}};
}

// Two stages that need nothing of each other, a second each, and a last one copying from both:
// kelvo runs the two at once.
BuildCase independent_stages(const BenchWorkspace& workspace) {
    const std::string left = workspace.name("left");
    const std::string right = workspace.name("right");
    const std::string dockerfile = fmt::format(
        "FROM {base} AS {left}\n"
        "RUN sleep 1 && echo left > /left.txt\n"
        "FROM {base} AS {right}\n"
        "RUN sleep 1 && echo right > /right.txt\n"
        "FROM {base}\n"
        "COPY --from={left} /left.txt /app/left.txt\n"
        "COPY --from={right} /right.txt /app/right.txt\n",
        fmt::arg("base", workspace.base_image()), fmt::arg("left", left), fmt::arg("right", right));
    return {.key = "d",
            .title = "2 independent 1 s stages, 1 copying both",
            .files = {{"Dockerfile", dockerfile}},
            .ratio_target = kParallelRatioTarget};
}

struct KelvoRun {
    double wall = 0;
    double own_cpu = 0;
};

// As the program builds, events included; they queue until the build has ended, so no
// display's work is counted.
std::expected<KelvoRun, std::string> build_with_kelvo(const std::filesystem::path& context,
                                                      const std::string& tag) {
    auto [sender, receiver] = kelvo::platform::make_channel<kelvo::builder::BuildEvent>();
    const double cpu_before = kelvo::bench::own_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    auto created = kelvo::builder::ImageBuilder::create(context);
    if (!created) {
        return std::unexpected(created.error().message());
    }
    auto built = std::move(*created)
                     .dockerfile(context / "Dockerfile")
                     .tag(tag)
                     .event_sender(std::move(sender))
                     .build();
    const KelvoRun run{.wall = kelvo::bench::seconds_since(start),
                       .own_cpu = kelvo::bench::own_cpu_seconds() - cpu_before};
    if (!built) {
        return std::unexpected(built.error().message());
    }
    return run;
}

std::expected<double, std::string> build_with_bud(const std::filesystem::path& context,
                                                  const std::string& tag) {
    const auto start = std::chrono::steady_clock::now();
    const auto built = kelvo::bench::run_captured(
        "buildah", {"bud", "--layers=false", "-f", (context / "Dockerfile").string(), "-t", tag,
                    context.string()});
    const double wall = kelvo::bench::seconds_since(start);
    if (!built.succeeded()) {
        return std::unexpected("buildah bud failed: " + built.err);
    }
    return wall;
}

// The program, as a script runs it; nothing when $KELVO does not name it.
std::expected<std::optional<double>, std::string> build_with_program(
    const std::filesystem::path& context, const std::string& tag) {
    const char* program = ::getenv("KELVO");
    if (program == nullptr || *program == '\0') {
        return std::nullopt;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto built = kelvo::bench::run_discarding_output(
        program, {"build", "--progress", "plain", "--no-cache", "-f",
                  (context / "Dockerfile").string(), "-t", tag, context.string()});
    const double wall = kelvo::bench::seconds_since(start);
    if (!built.succeeded()) {
        return std::unexpected("kelvo build failed: " + built.err);
    }
    return wall;
}

struct CaseFigures {
    double kelvo_wall = 0;
    double bud_wall = 0;
    double ratio = 0;
    double own_cpu_share = 0;
    std::optional<double> program_ratio;  // the `kelvo` program's wall time / bud's
};

std::expected<CaseFigures, std::string> measure(const BenchWorkspace& workspace,
                                                const BuildCase& build_case) {
    const auto context = workspace.context(build_case.key, build_case.files);
    if (!context) {
        return std::unexpected(context.error());
    }
    std::vector<double> kelvo_walls;
    std::vector<double> bud_walls;
    std::vector<double> ratios;
    std::vector<double> own_cpu_shares;
    std::vector<double> program_ratios;
    for (int run = 0; run < kRuns; ++run) {
        const std::string kelvo_tag =
            workspace.name(fmt::format("kelvo-{}{}", build_case.key, run));
        const std::string bud_tag = workspace.name(fmt::format("bud-{}{}", build_case.key, run));
        const std::string program_tag =
            workspace.name(fmt::format("program-{}{}", build_case.key, run));
        std::expected<KelvoRun, std::string> kelvo;
        std::expected<double, std::string> bud;
        std::expected<std::optional<double>, std::string> program;
        // Alternating the order keeps a warm or busy machine from favouring either side.
        if (run % 2 == 0) {
            kelvo = build_with_kelvo(*context, kelvo_tag);
            program = build_with_program(*context, program_tag);
            bud = build_with_bud(*context, bud_tag);
        } else {
            bud = build_with_bud(*context, bud_tag);
            program = build_with_program(*context, program_tag);
            kelvo = build_with_kelvo(*context, kelvo_tag);
        }
        if (!kelvo) {
            return std::unexpected("kelvo build failed: " + kelvo.error());
        }
        if (!bud) {
            return std::unexpected(bud.error());
        }
        if (!program) {
            return std::unexpected(program.error());
        }
        // Storage stays the same size from run to run.
        kelvo::bench::run_captured("buildah", {"rmi", kelvo_tag, bud_tag});
        if (*program) {
            kelvo::bench::run_captured("buildah", {"rmi", program_tag});
            program_ratios.push_back(**program / *bud);
        }
        kelvo_walls.push_back(kelvo->wall);
        bud_walls.push_back(*bud);
        ratios.push_back(kelvo->wall / *bud);
        own_cpu_shares.push_back(kelvo->own_cpu / kelvo->wall);
    }
    return CaseFigures{.kelvo_wall = kelvo::bench::median(kelvo_walls),
                       .bud_wall = kelvo::bench::median(bud_walls),
                       .ratio = kelvo::bench::median(ratios),
                       .own_cpu_share = kelvo::bench::median(own_cpu_shares),
                       .program_ratio = program_ratios.empty()
                                            ? std::nullopt
                                            : std::optional(kelvo::bench::median(program_ratios))};
}

}  // namespace

int main() {
    // Both sides inherit it: the same isolation whatever the caller chose.
    ::setenv("BUILDAH_ISOLATION", "chroot", 0);
    auto workspace = BenchWorkspace::create();
    if (!workspace) {
        fmt::print(stderr, "build overhead: {}\n", workspace.error());
        return 1;
    }
    const std::vector<BuildCase> cases = {single_stage(**workspace), three_stages(**workspace),
                                          configuration_only(**workspace),
                                          independent_stages(**workspace)};

    fmt::print(
        "Build overhead: kelvo (ImageBuilder) against buildah bud --layers=false\n"
        "same build file, context and isolation ({}); {} runs each, alternating; medians\n\n",
        ::getenv("BUILDAH_ISOLATION"), kRuns);
    fmt::print("{:<44} {:>8} {:>8} {:>10} {:>15} {:>12}\n", "build file", "kelvo s", "bud s",
               "kelvo/bud", "own CPU / wall", "program/bud");
    std::fflush(stdout);
    std::vector<std::pair<const BuildCase*, CaseFigures>> measured;
    for (const BuildCase& build_case : cases) {
        const auto figures = measure(**workspace, build_case);
        if (!figures) {
            fmt::print(stderr, "build overhead, {}: {}\n", build_case.key, figures.error());
            return 1;
        }
        fmt::print("{:<44} {:>8.2f} {:>8.2f} {:>10.2f} {:>14.2f}% {:>12}\n",
                   build_case.key + ": " + build_case.title, figures->kelvo_wall, figures->bud_wall,
                   figures->ratio, 100 * figures->own_cpu_share,
                   figures->program_ratio ? fmt::format("{:.2f}", *figures->program_ratio) : "-");
        std::fflush(stdout);
        measured.emplace_back(&build_case, *figures);
    }
    fmt::print("{:<44} {:>8} {:>8} {:>10.2f} {:>14.0f}% {:>12.2f}   (b: {:.2f}, d: {:.2f})\n\n",
               "target", "", "", kRatioTarget, 100 * kOwnCpuTarget, kRatioTarget,
               kChainedRatioTarget, kParallelRatioTarget);

    for (const auto& [build_case, figures] : measured) {
        const std::string what =
            fmt::format("build overhead {} ({})", build_case->key, build_case->title);
        kelvo::bench::print_figure(what + ", kelvo/bud wall time",
                                   fmt::format("{:.2f}", figures.ratio),
                                   fmt::format("<= {:.2f}", build_case->ratio_target),
                                   figures.ratio <= build_case->ratio_target);
        kelvo::bench::print_figure(
            what + ", kelvo's own CPU / wall", fmt::format("{:.2f}%", 100 * figures.own_cpu_share),
            fmt::format("<= {:.0f}%", 100 * kOwnCpuTarget), figures.own_cpu_share <= kOwnCpuTarget);
        if (figures.program_ratio) {
            kelvo::bench::print_figure(what + ", kelvo build (the program)/bud wall time",
                                       fmt::format("{:.2f}", *figures.program_ratio),
                                       fmt::format("<= {:.2f}", build_case->ratio_target),
                                       *figures.program_ratio <= build_case->ratio_target);
        }
    }
    return 0;
}
