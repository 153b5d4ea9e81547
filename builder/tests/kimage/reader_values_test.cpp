// How values become record fields: texts as written, nulls, maps, lists, flags and numbers,
// repeated and missing keys, and where a message says the fault is.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kelvo/builder/kimage/yaml_reader.hpp"

namespace kelvo::builder::kimage {
namespace {

KImage read_ok(std::string_view yaml) {
    auto read = read_kimage(yaml);
    EXPECT_TRUE(read.has_value()) << read.error();
    return read.value_or(KImage{});
}

TEST(ReaderValues, TextsAreTakenAsWritten) {
    auto image = read_ok(
        "version: 1\n"
        "user: 1000\n"
        "workdir: '007'\n"
        "stopsignal: true\n"
        "platform: 1.50\n"
        "base: \"null\"\n"
        "volumes: [0x10, ~, '', \"a\\tb\"]\n");
    EXPECT_EQ(image.version, "1");
    EXPECT_EQ(image.user, "1000");
    EXPECT_EQ(image.workdir, "007");
    EXPECT_EQ(image.stopsignal, "true");
    EXPECT_EQ(image.platform, "1.50");
    EXPECT_EQ(image.base, "null");
    EXPECT_EQ(image.volumes, (std::vector<std::string>{"0x10", "~", "", "a\tb"}));
}

TEST(ReaderValues, NullLeavesOptionalValuesAbsentAndListsAndMapsEmpty) {
    auto image = read_ok(
        "version: ~\n"
        "runtime: null\n"
        "base: Null\n"
        "user: NULL\n"
        "workdir:\n"
        "stages:\n"
        "wasm: ~\n"
        "healthcheck:\n"
        "expose:\n"
        "cmd: ~\n"
        "steps:\n"
        "env:\n"
        "volumes:\n");
    EXPECT_EQ(image, KImage{});
}

struct ErrorCase {
    const char* name;
    std::string yaml;
    std::string message;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class ReaderValueErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderValueErrors, GiveTheMessage) {
    auto read = read_kimage(GetParam().yaml);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderValueErrors,
    testing::Values(
        ErrorCase{"NullWordForAMap", "env: ~\n",
                  "env: invalid type: unit value, expected a map at line 1 column 6"},
        ErrorCase{"NullWordForAList", "volumes: null\n",
                  "volumes: invalid type: unit value, expected a sequence at line 1 column 10"},
        ErrorCase{"ListForAText", "base: [alpine]\n",
                  "base: invalid type: sequence, expected a string at line 1 column 7"},
        ErrorCase{"MapForAText", "user: {name: x}\n",
                  "user: invalid type: map, expected a string at line 1 column 7"},
        ErrorCase{"ListAsMapValue", "labels:\n  a: [1]\n",
                  "labels.a: invalid type: sequence, expected a string at line 2 column 6"},
        ErrorCase{"TextForAList", "volumes: /data\n",
                  "volumes: invalid type: string \"/data\", expected a sequence at line 1 "
                  "column 10"},
        ErrorCase{"TextForARecord", "healthcheck: curl\n",
                  "healthcheck: invalid type: string \"curl\", expected struct KHealthcheck at "
                  "line 1 column 14"},
        ErrorCase{"DuplicateTopLevelKey", "base: a\nuser: x\nbase: b\n",
                  "duplicate field `base` at line 3 column 1"},
        ErrorCase{"UnknownStepKey",
                  "stages:\n"
                  "  builder:\n"
                  "    base: alpine\n"
                  "    steps:\n"
                  "      - run: a\n"
                  "      - run: b\n"
                  "      - runn: c\n",
                  "stages.builder.steps[2]: unknown field `runn`, expected one of `run`, `copy`, "
                  "`add`, `env`, `workdir`, `user`, `to`, `from`, `owner`, `chmod`, `cache` at "
                  "line 7 column 9"},
        ErrorCase{"UnknownStageKey", "stages:\n  app:\n    image: x\n",
                  "stages.app: unknown field `image`, expected one of `base`, `build`, "
                  "`platform`, `args`, `env`, `workdir`, `steps`, `labels`, `expose`, `user`, "
                  "`entrypoint`, `cmd`, `volumes`, `healthcheck`, `stopsignal` at line 3 "
                  "column 5"},
        ErrorCase{"UnknownCacheKey", "steps:\n  - run: x\n    cache: [{target: /c, mode: x}]\n",
                  "steps[0].cache[0]: unknown field `mode`, expected one of `target`, `id`, "
                  "`sharing`, `readonly` at line 3 column 26"},
        ErrorCase{"UnknownHealthcheckKey", "healthcheck: {cmd: x, every: 5s}\n",
                  "healthcheck: unknown field `every`, expected one of `cmd`, `interval`, "
                  "`timeout`, `start_period`, `retries` at line 1 column 23"},
        ErrorCase{"UnknownWasmKey", "wasm: {target: x, opt: true}\n",
                  "wasm: unknown field `opt`, expected one of `target`, `optimize`, `language`, "
                  "`wit`, `output` at line 1 column 19"},
        ErrorCase{"CacheWithoutTarget", "steps:\n  - run: x\n    cache:\n      - id: c\n",
                  "steps[0].cache[0]: missing field `target` at line 4 column 9"},
        ErrorCase{"HealthcheckWithoutCmd", "healthcheck:\n  retries: 3\n",
                  "healthcheck: missing field `cmd` at line 2 column 3"},
        ErrorCase{"StageWrittenAsNullWord", "stages:\n  app: ~\n",
                  "stages.app: invalid type: unit value, expected struct KStage at line 2 "
                  "column 8"},
        ErrorCase{"QuotedFlag", "steps: [{run: x, cache: [{target: /c, readonly: 'true'}]}]\n",
                  "steps[0].cache[0].readonly: invalid type: string \"true\", expected a boolean "
                  "at line 1 column 49"},
        ErrorCase{"NullFlag", "wasm: {optimize: ~}\n",
                  "wasm.optimize: invalid type: unit value, expected a boolean at line 1 "
                  "column 18"},
        ErrorCase{"RetriesAsText", "healthcheck: {cmd: x, retries: three}\n",
                  "healthcheck.retries: invalid type: string \"three\", expected u32 at line 1 "
                  "column 32"},
        ErrorCase{"RetriesAsFloat", "healthcheck: {cmd: x, retries: 1.5}\n",
                  "healthcheck.retries: invalid type: floating point `1.5`, expected u32 at "
                  "line 1 column 32"},
        ErrorCase{"RetriesNegative", "healthcheck: {cmd: x, retries: -1}\n",
                  "healthcheck.retries: invalid value: integer `-1`, expected u32 at line 1 "
                  "column 32"},
        ErrorCase{"RetriesTooLarge", "healthcheck: {cmd: x, retries: 4294967296}\n",
                  "healthcheck.retries: invalid value: integer `4294967296`, expected u32 at "
                  "line 1 column 32"},
        ErrorCase{"MapKeyIsAList", "env: {[a]: b}\n",
                  "env: invalid type: sequence, expected a string at line 1 column 7"}),
    [](const auto& info) { return info.param.name; });

TEST(ReaderValues, FlagsAndRetries) {
    auto image = read_ok(
        "wasm: {optimize: True}\n"
        "healthcheck: {cmd: x, retries: 4294967295}\n"
        "steps:\n"
        "  - run: x\n"
        "    cache: [{target: /a, readonly: FALSE}, {target: /b, readonly: true}]\n");
    EXPECT_TRUE(image.wasm->optimize);
    EXPECT_EQ(image.healthcheck->retries, 4294967295u);
    EXPECT_FALSE(image.steps[0].cache[0].readonly);
    EXPECT_TRUE(image.steps[0].cache[1].readonly);
}

TEST(ReaderValues, UnsetFieldsTakeTheirDefaults) {
    auto image = read_ok("wasm: {}\nsteps: [{run: x, cache: [{target: /c}]}]\n");
    EXPECT_EQ(image.wasm, KWasmConfig{});
    EXPECT_EQ(image.wasm->target, "preview2");
    EXPECT_EQ(image.steps[0].cache[0], KCacheMount{.target = "/c"});
    EXPECT_EQ(read_ok("healthcheck: {cmd: x}\n").healthcheck->retries, std::nullopt);
}

TEST(ReaderValues, MapsKeepTheLastOfARepeatedKeyAndReadNothingAsEmptyText) {
    auto image = read_ok(
        "args:\n"
        "  VERSION:\n"
        "  A: 1\n"
        "  A: 2\n"
        "labels: {~: null, 1: 2}\n");
    EXPECT_EQ(image.args, (KStringMap{{"A", "2"}, {"VERSION", ""}}));
    EXPECT_EQ(image.labels, (KStringMap{{"1", "2"}, {"~", "null"}}));
}

TEST(ReaderValues, StepEnvEmptyMapIsKeptButNullIsAbsent) {
    auto image = read_ok("steps:\n  - env: {}\n  - env: ~\n  - env:\n");
    ASSERT_EQ(image.steps.size(), 3u);
    EXPECT_EQ(image.steps[0].env, KStringMap{});
    EXPECT_EQ(image.steps[1].env, std::nullopt);
    EXPECT_EQ(image.steps[2].env, std::nullopt);
}

TEST(ReaderValues, RepeatedStageKeepsFirstPositionAndLastContent) {
    auto image = read_ok(
        "stages:\n"
        "  builder: {base: one}\n"
        "  app: {base: two}\n"
        "  builder: {base: three}\n");
    ASSERT_TRUE(image.stages.has_value());
    ASSERT_EQ(image.stages->size(), 2u);
    EXPECT_EQ((*image.stages)[0].first, "builder");
    EXPECT_EQ((*image.stages)[0].second.base, "three");
    EXPECT_EQ((*image.stages)[1].first, "app");
}

TEST(ReaderValues, StagesKeepDocumentOrderAndEmptyMappingIsPresent) {
    auto image = read_ok("stages:\n  zeta:\n  alpha: {}\n");
    ASSERT_TRUE(image.stages.has_value());
    EXPECT_EQ(*image.stages, (KStageMap{{"zeta", KStage{}}, {"alpha", KStage{}}}));
    EXPECT_EQ(read_ok("stages: {}\n").stages, KStageMap{});
}

TEST(ReaderValues, AnchorsAndQuotedKeysResolve) {
    auto image = read_ok(
        "base: &image alpine\n"
        "labels: {from: *image}\n"
        "'user': nobody\n");
    EXPECT_EQ(image.labels, (KStringMap{{"from", "alpine"}}));
    EXPECT_EQ(image.user, "nobody");
}

}  // namespace
}  // namespace kelvo::builder::kimage
