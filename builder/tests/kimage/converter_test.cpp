// kimage_to_dockerfile and its parts: the order of instructions, stage references, the
// settings appended to the last stage, and which failure wins.

#include "kelvo/builder/kimage/converter.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kelvo/builder/kimage/parse.hpp"

namespace kelvo::builder::kimage {
namespace {

using namespace std::chrono_literals;

// Records a parse failure without stopping the test and returns an empty KImage so later checks
// still run. gtest evaluates the streamed error() only when the check fails, so error() is never
// called on a successful result.
KImage parse_ok(std::string_view yaml) {
    auto parsed = parse_kimagefile(yaml);
    EXPECT_TRUE(parsed.has_value()) << parsed.error().message();
    return parsed.value_or(KImage{});
}

// Same pattern one step further: the YAML is parsed with parse_ok, then converted, and an empty
// Dockerfile stands in when conversion fails.
Dockerfile convert_ok(std::string_view yaml) {
    auto converted = kimage_to_dockerfile(parse_ok(yaml));
    EXPECT_TRUE(converted.has_value()) << converted.error().message();
    return converted.value_or(Dockerfile{});
}

// Expects conversion to fail and returns the full message() text, which carries the "KImagefile
// validation error: " prefix. An unexpected success gives an empty string, so the caller's
// equality check fails as well.
std::string conversion_error(const KImage& image) {
    auto converted = kimage_to_dockerfile(image);
    EXPECT_FALSE(converted.has_value());
    return converted ? std::string() : converted.error().message();
}

// EXPOSE instructions hold port text, so numbers and texts from the KImagefile both end up as
// strings such as "8080" or "53/udp".
Instruction expose(std::string port) {
    return Instruction::Expose{{std::move(port)}};
}

// Arg keys come out sorted, A before B, whatever their YAML order. The empty value A: '' becomes
// an ARG with no default (nullopt), not one whose default is an empty string.
TEST(Converter, GlobalArgsAreSortedAndEmptyMeansNoDefault) {
    auto dockerfile = convert_ok("base: alpine\nargs: {B: 2, A: ''}\n");
    EXPECT_EQ(dockerfile.global_args,
              (std::vector<ArgInstruction>{{"A", std::nullopt}, {"B", "2"}}));
}

// Whatever order the keys have in the YAML, the converter emits a fixed order: env, workdir,
// steps, labels, expose, user, volumes, healthcheck, stopsignal, entrypoint, cmd. platform and
// base become fields of the stage, not instructions.
TEST(Converter, SingleStageInstructionOrder) {
    auto dockerfile = convert_ok(
        "cmd: [node, server.js]\n"
        "entrypoint: /init\n"
        "stopsignal: SIGTERM\n"
        "healthcheck: {cmd: check, interval: 30s, retries: 3}\n"
        "volumes: [/data]\n"
        "user: node\n"
        "expose: 3000\n"
        "labels: {team: web}\n"
        "steps:\n"
        "  - {copy: package.json, to: .}\n"
        "  - run: npm ci\n"
        "workdir: /app\n"
        "env: {NODE_ENV: production}\n"
        "platform: linux/arm64\n"
        "base: node:20\n");
    // A file without stages gives exactly one unnamed stage at index 0.
    ASSERT_EQ(dockerfile.stages.size(), 1u);
    const Stage& stage = dockerfile.stages[0];
    EXPECT_EQ(stage.index, 0u);
    EXPECT_EQ(stage.name, std::nullopt);
    EXPECT_EQ(stage.base_image, ImageRef::parse("node:20"));
    EXPECT_EQ(stage.platform, "linux/arm64");
    // Steps keep their own order inside the sequence: the copy comes before the run because that
    // is how the steps list is written. The healthcheck text "30s" becomes a chrono duration of 30
    // seconds, and retries is passed through unchanged.
    std::vector<Instruction> expected{
        Instruction::Env{EnvInstruction{{{"NODE_ENV", "production"}}}},
        Instruction::Workdir{"/app"},
        Instruction::Copy{CopyInstruction{.sources = {"package.json"}, .destination = "."}},
        Instruction::Run{RunInstruction{.command = ShellOrExec::Shell{"npm ci"}}},
        Instruction::Label{{{"team", "web"}}},
        expose("3000"),
        Instruction::User{"node"},
        Instruction::Volume{{"/data"}},
        Instruction::Healthcheck{HealthcheckInstruction::Check{
            .command = ShellOrExec::Shell{"check"}, .interval = 30s, .retries = 3}},
        Instruction::Stopsignal{"SIGTERM"},
        Instruction::Entrypoint{ShellOrExec::Shell{"/init"}},
        Instruction::Cmd{ShellOrExec::Exec{{"node", "server.js"}}},
    };
    EXPECT_EQ(stage.instructions, expected);
}

// Stages keep the order they are written in and take their map keys as names. The top-level expose
// and cmd are appended after the last stage's own steps, and the global args are flagged to apply
// in every stage.
TEST(Converter, TwoStageExampleEndToEnd) {
    auto dockerfile = convert_ok(
        "version: 1\n"
        "args:\n"
        "  APP_VERSION: 1.0\n"
        "stages:\n"
        "  builder:\n"
        "    base: golang:1.22-alpine\n"
        "    workdir: /src\n"
        "    steps:\n"
        "      - copy: [go.mod, go.sum, cmd]\n"
        "        to: ./\n"
        "      - run: go build -o /out/server ./cmd/server\n"
        "        cache:\n"
        "          - target: /root/.cache/go-build\n"
        "  app:\n"
        "    base: alpine:3.20\n"
        "    steps:\n"
        "      - copy: /out/server\n"
        "        from: builder\n"
        "        to: /usr/local/bin/server\n"
        "expose: 8080\n"
        "cmd: [/usr/local/bin/server]\n");
    // The arg value 1.0 stays the text "1.0". "golang:1.22-alpine" splits into a registry name and
    // tag with an empty third field, and a cache entry that gives only target becomes a Cache
    // mount with every other field defaulted.
    Dockerfile expected{
        .global_args = {{"APP_VERSION", "1.0"}},
        .stages =
            {
                Stage{.index = 0,
                      .name = "builder",
                      .base_image = ImageRef::Registry{"golang", "1.22-alpine", std::nullopt},
                      .instructions =
                          {
                              Instruction::Workdir{"/src"},
                              Instruction::Copy{CopyInstruction{
                                  .sources = {"go.mod", "go.sum", "cmd"}, .destination = "./"}},
                              Instruction::Run{RunInstruction{
                                  .command =
                                      ShellOrExec::Shell{"go build -o /out/server ./cmd/server"},
                                  .mounts = {RunMount::Cache{.target = "/root/.cache/go-build"}}}},
                          }},
                Stage{.index = 1,
                      .name = "app",
                      .base_image = ImageRef::Registry{"alpine", "3.20", std::nullopt},
                      .instructions =
                          {
                              Instruction::Copy{
                                  CopyInstruction{.sources = {"/out/server"},
                                                  .destination = "/usr/local/bin/server",
                                                  .from = "builder"}},
                              expose("8080"),
                              Instruction::Cmd{ShellOrExec::Exec{{"/usr/local/bin/server"}}},
                          }},
            },
        .global_args_in_every_stage = true};
    EXPECT_EQ(dockerfile, expected);
}

// A base equal to any stage name becomes a stage reference. This holds when the named stage comes
// later (first names last), when it is the stage itself, or when it comes earlier (last names
// first). A base matching no stage is parsed as an image reference.
TEST(Converter, StageBasesNamingStagesAreReferencesAnywhereInTheFile) {
    auto dockerfile = convert_ok(
        "stages:\n"
        "  first: {base: last}\n"
        "  self: {base: self}\n"
        "  image: {base: node:20}\n"
        "  last: {base: first}\n");
    ASSERT_EQ(dockerfile.stages.size(), 4u);
    EXPECT_EQ(dockerfile.stages[0].base_image, ImageRef(ImageRef::Stage{"last"}));
    EXPECT_EQ(dockerfile.stages[1].base_image, ImageRef(ImageRef::Stage{"self"}));
    EXPECT_EQ(dockerfile.stages[2].base_image, ImageRef::parse("node:20"));
    EXPECT_EQ(dockerfile.stages[3].base_image, ImageRef(ImageRef::Stage{"first"}));
}

// When stages are present, the top-level steps and platform are dropped. The top-level env,
// workdir, user and cmd are appended after the last stage's own instructions. Within a stage, its
// args come first, sorted by key, then env, steps, labels and cmd.
TEST(Converter, StageInstructionsAndTopLevelSettingsOnTheLastStage) {
    auto dockerfile = convert_ok(
        "env: {MODE: prod}\n"
        "workdir: /srv\n"
        "cmd: serve\n"
        "user: top\n"
        "steps: [{run: ignored}]\n"
        "platform: ignored\n"
        "stages:\n"
        "  build:\n"
        "    base: alpine\n"
        "  final:\n"
        "    base: build\n"
        "    platform: linux/amd64\n"
        "    cmd: own\n"
        "    env: {A: '1'}\n"
        "    args: {Z: '', B: x}\n"
        "    labels: {l: v}\n"
        "    steps: [{user: u}]\n");
    ASSERT_EQ(dockerfile.stages.size(), 2u);
    // The first stage receives none of the top-level settings and no platform of its own.
    EXPECT_TRUE(dockerfile.stages[0].instructions.empty());
    EXPECT_EQ(dockerfile.stages[0].platform, std::nullopt);
    EXPECT_EQ(dockerfile.stages[1].platform, "linux/amd64");
    std::vector<Instruction> expected{
        Instruction::Arg{{"B", "x"}},
        Instruction::Arg{{"Z", std::nullopt}},
        Instruction::Env{EnvInstruction{{{"A", "1"}}}},
        Instruction::User{"u"},
        Instruction::Label{{{"l", "v"}}},
        Instruction::Cmd{ShellOrExec::Shell{"own"}},
        Instruction::Env{EnvInstruction{{{"MODE", "prod"}}}},
        Instruction::Workdir{"/srv"},
        Instruction::User{"top"},
        Instruction::Cmd{ShellOrExec::Shell{"serve"}},
    };
    EXPECT_EQ(dockerfile.stages[1].instructions, expected);
}

// An empty stages map yields zero stages. The top-level settings then have no last stage to attach
// to and are dropped. Because of that, the bad expose text is never checked and conversion still
// succeeds, keeping only the global args.
TEST(Converter, EmptyStagesGiveNoStagesAndDropTopLevelSettings) {
    auto dockerfile = convert_ok("stages: {}\nargs: {A: '1'}\ncmd: x\nexpose: [nonsense]\n");
    EXPECT_EQ(dockerfile,
              (Dockerfile{.global_args = {{"A", "1"}}, .global_args_in_every_stage = true}));
}

// runtime alone is not a convertible mode. A 'build' left unresolved is reported as an internal
// error, whether at top level or in a stage, and a stage with neither base nor build is refused.
// The valid 'ok' stage comes first, so the message names 'dep'.
TEST(Converter, ModeFailures) {
    EXPECT_EQ(conversion_error(KImage{.runtime = "node20"}),
              "KImagefile validation error: KImage must have 'base', 'build', or 'stages' set to "
              "convert to a Dockerfile");
    EXPECT_EQ(conversion_error(KImage{.build = KBuildContext::Path{"."}}),
              "KImagefile validation error: KImage has 'build' set but it was not resolved to a "
              "'base' image. This is an internal error — build directives must be resolved "
              "before conversion.");
    EXPECT_EQ(conversion_error(
                  KImage{.stages = KStageMap{{"ok", KStage{.base = "a"}},
                                             {"dep", KStage{.build = KBuildContext::Path{"."}}}}}),
              "KImagefile validation error: stage 'dep': 'build' directive was not resolved to a "
              "'base' image. This is an internal error.");
    EXPECT_EQ(conversion_error(KImage{.stages = KStageMap{{"bare", KStage{}}}}),
              "KImagefile validation error: stage 'bare': must have 'base' or 'build' set");
}

// Only the first failure is reported. Stages are checked in map order, and a failing stage stops
// conversion before later stages or the top-level settings are looked at. So stage 'one''s
// healthcheck error wins over stage 'two', which has no base, and over the bad expose.
TEST(Converter, FirstFailureInEvaluationOrderWins) {
    const KHealthcheck bad_health{.cmd = KCommand::Shell{"x"}, .interval = "soon"};
    const KExpose bad_port = KExpose::List{{KPortSpec::Text{"x"}}};
    // An empty KStep has no instruction, "soon" is not a duration and "x" is not a port. Each case
    // below mixes these, so the evaluation order alone decides which message appears.
    const KStep bad_step{};
    // Single stage: steps, then expose, then health check.
    EXPECT_EQ(conversion_error(KImage{
                  .base = "a", .steps = {bad_step}, .expose = bad_port, .healthcheck = bad_health}),
              "KImagefile validation error: step has no recognised instruction (run, copy, add, "
              "env, workdir, user)");
    // Without the bad step, the expose text is checked ahead of the healthcheck.
    EXPECT_EQ(conversion_error(KImage{.base = "a", .expose = bad_port, .healthcheck = bad_health}),
              "KImagefile validation error: Invalid port number: x");
    // Stages in order, each before the top-level settings.
    EXPECT_EQ(conversion_error(KImage{
                  .stages = KStageMap{{"one", KStage{.base = "a", .healthcheck = bad_health}},
                                      {"two", KStage{}}},
                  .expose = bad_port}),
              "KImagefile validation error: invalid healthcheck interval 'soon': expected number "
              "at 1");
    // With the only stage valid, the top-level expose still fails before the top-level
    // healthcheck, the same order as in single-stage mode.
    EXPECT_EQ(conversion_error(KImage{.stages = KStageMap{{"one", KStage{.base = "a"}}},
                                      .expose = bad_port,
                                      .healthcheck = bad_health}),
              "KImagefile validation error: Invalid port number: x");
}

// The sharing text must match exactly: "shared" gives Shared and "private" gives Private, while
// upper-case "SHARED" is not recognised and gives Locked. A missing id stays nullopt. The 'to'
// field on a run step is dropped.
TEST(ConvertStep, EachInstructionKind) {
    KStep run{.run = KCommand::Exec{{"make", "all"}},
              .to = "/unused",
              .cache = {KCacheMount{.target = "/a", .id = "x", .sharing = "shared"},
                        KCacheMount{.target = "/b", .sharing = "SHARED", .readonly = true},
                        KCacheMount{.target = "/c", .sharing = "private"}}};
    Instruction run_expected = Instruction::Run{RunInstruction{
        .command = ShellOrExec::Exec{{"make", "all"}},
        .mounts = {RunMount::Cache{"/a", "x", CacheSharing::Shared, false},
                   RunMount::Cache{"/b", std::nullopt, CacheSharing::Locked, true},
                   RunMount::Cache{"/c", std::nullopt, CacheSharing::Private, false}}}};
    EXPECT_EQ(convert_step(run), run_expected);

    // COPY keeps its source stage, and the step's owner becomes chown.
    KStep copy{.copy = KCopySources::Multiple{{"a", "b"}},
               .to = "/d",
               .from = "builder",
               .owner = "1000:1000",
               .chmod = "644"};
    Instruction copy_expected = Instruction::Copy{CopyInstruction{.sources = {"a", "b"},
                                                                  .destination = "/d",
                                                                  .from = "builder",
                                                                  .chown = "1000:1000",
                                                                  .chmod = "644"}};
    EXPECT_EQ(convert_step(copy), copy_expected);

    // ADD has no source stage: `from` is dropped.
    KStep add{.add = KCopySources::Single{"x.tar"}, .to = "/opt", .from = "dropped", .owner = "o"};
    Instruction add_expected =
        Instruction::Add{AddInstruction{.sources = {"x.tar"}, .destination = "/opt", .chown = "o"}};
    EXPECT_EQ(convert_step(add), add_expected);

    // An empty env map still produces an ENV instruction, one with no pairs.
    EXPECT_EQ(convert_step(KStep{.env = KStringMap{}}),
              Instruction{Instruction::Env{EnvInstruction{}}});
    EXPECT_EQ(convert_step(KStep{.workdir = "/w"}), Instruction{Instruction::Workdir{"/w"}});
    EXPECT_EQ(convert_step(KStep{.user = "u:g"}), Instruction{Instruction::User{"u:g"}});
    // convert_step does not validate: a copy without 'to' converts to a COPY with a default
    // destination, because that check belongs to validate_step.
    Instruction no_destination = Instruction::Copy{CopyInstruction{.sources = {"a"}}};
    EXPECT_EQ(convert_step(KStep{.copy = KCopySources::Single{"a"}}), no_destination);
}

// Texts are checked here, with the Dockerfile's port reader, and kept as written.
TEST(ExposeInstructions, NumbersAndTextsInOrder) {
    // A single Port gives one instruction with its decimal text. A list gives one instruction per
    // entry, in order, with texts kept as written (8080/TCP keeps its case), and an empty list
    // gives none.
    EXPECT_EQ(expose_instructions(KExpose::Port{8080}), std::vector<Instruction>{expose("8080")});
    EXPECT_EQ(
        expose_instructions(KExpose::List{{KPortSpec::Number{80}, KPortSpec::Text{"53/udp"},
                                           KPortSpec::Text{"8080/TCP"}, KPortSpec::Text{"443"}}}),
        (std::vector<Instruction>{expose("80"), expose("53/udp"), expose("8080/TCP"),
                                  expose("443")}));
    EXPECT_EQ(expose_instructions(KExpose::List{}), std::vector<Instruction>{});
    // One bad entry fails the whole list, and the valid 80 before it is not returned.
    EXPECT_EQ(
        expose_instructions(KExpose::List{{KPortSpec::Number{80}, KPortSpec::Text{"x"}}}).error(),
        BuildError(BuildError::KImagefileValidation{"Invalid port number: x"}));
    // 80/sctp is refused here, although parse_port_spec reads it as TCP, because list texts go
    // through the Dockerfile reader.
    EXPECT_EQ(expose_instructions(KExpose::List{{KPortSpec::Text{"80/sctp"}}}).error(),
              BuildError(BuildError::KImagefileValidation{"Invalid protocol: sctp"}));
}

// Duration texts become chrono values: "1.5s" is 1500 ms and "1m" is 60 s. retries is not given,
// so it stays unset.
TEST(HealthcheckConversion, DurationsAreReadInOrder) {
    KHealthcheck healthcheck{.cmd = KCommand::Exec{{"curl", "-f", "localhost"}},
                             .interval = "30s",
                             .timeout = "1.5s",
                             .start_period = "1m"};
    Instruction expected = Instruction::Healthcheck{
        HealthcheckInstruction::Check{.command = ShellOrExec::Exec{{"curl", "-f", "localhost"}},
                                      .interval = 30s,
                                      .timeout = 1500ms,
                                      .start_period = 60s}};
    EXPECT_EQ(healthcheck_instruction(healthcheck), expected);

    // Both timeout and start_period are now bad. The timeout message is the one reported, because
    // timeout is read before start_period.
    healthcheck.timeout = "bad";
    healthcheck.start_period = "5 parsecs";
    EXPECT_EQ(healthcheck_instruction(healthcheck).error().message(),
              "KImagefile validation error: invalid healthcheck timeout 'bad': expected number at "
              "1");

    // Clearing the timeout lets the start_period error surface; its message lists the accepted
    // time units.
    healthcheck.timeout = std::nullopt;
    EXPECT_EQ(healthcheck_instruction(healthcheck).error().message(),
              "KImagefile validation error: invalid healthcheck start_period '5 parsecs': unknown "
              "time unit \"parsecs\", supported units: ns, us/µs, ms, sec, min, hours, days, "
              "weeks, months, years (and few variations)");
}

}  // namespace
}  // namespace kelvo::builder::kimage
