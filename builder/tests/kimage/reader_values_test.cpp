// How values become record fields: texts as written, nulls, maps, lists, flags and numbers,
// repeated and missing keys, and where a message says the fault is.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kelvo/builder/kimage/yaml_reader.hpp"

namespace kelvo::builder::kimage {
namespace {

// Reads a document that should be accepted. If it isn't, it records a non-fatal failure with the
// reader's message and returns a default KImage, so the test goes on and its field checks fail
// too. The streamed message is built only on failure, so error() is never called on a value.
KImage read_ok(std::string_view yaml) {
    auto read = read_kimage(yaml);
    EXPECT_TRUE(read.has_value()) << read.error().message;
    return read.value_or(KImage{});
}

// Every scalar becomes its text as written, whatever YAML type it would resolve to. 1 stays "1",
// 1.50 keeps its trailing zero, and the quotes of '007' and "null" are dropped. Double-quoted
// escapes are decoded, so \t becomes a tab. Inside a list, ~ stays the text "~" rather than a
// null.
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

// The spellings ~, null, Null and NULL, and a key with nothing after it, all read as null. A null
// field is the same as a field left out, so the whole image equals a default KImage.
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

// Booleans are accepted as True, FALSE and true. retries takes 4294967295, the largest 32-bit
// unsigned value, without overflow.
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

// wasm: {} gives a present KWasmConfig holding its defaults, with target "preview2". A cache mount
// with only a target equals one built from that field alone. A left-out retries stays nullopt, not
// zero.
TEST(ReaderValues, UnsetFieldsTakeTheirDefaults) {
    auto image = read_ok("wasm: {}\nsteps: [{run: x, cache: [{target: /c}]}]\n");
    EXPECT_EQ(image.wasm, KWasmConfig{});
    EXPECT_EQ(image.wasm->target, "preview2");
    EXPECT_EQ(image.steps[0].cache[0], KCacheMount{.target = "/c"});
    EXPECT_EQ(read_ok("healthcheck: {cmd: x}\n").healthcheck->retries, std::nullopt);
}

// In args and labels, a repeated key keeps its last value and a key with no value reads as "".
// Keys and values that look like null or numbers stay text. The expected maps list their keys in
// sorted order.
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

// For a step's env, an empty mapping is present but empty, while ~ and a missing value both leave
// it nullopt.
TEST(ReaderValues, StepEnvEmptyMapIsKeptButNullIsAbsent) {
    auto image = read_ok("steps:\n  - env: {}\n  - env: ~\n  - env:\n");
    ASSERT_EQ(image.steps.size(), 3u);
    EXPECT_EQ(image.steps[0].env, KStringMap{});
    EXPECT_EQ(image.steps[1].env, std::nullopt);
    EXPECT_EQ(image.steps[2].env, std::nullopt);
}

// A stage named twice keeps the place of its first appearance and the content of its last, so two
// stages remain, not three.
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

// Stages stay in document order, not sorted: zeta comes before alpha. A stage with no value reads
// as a default KStage. stages: {} gives a present but empty map, unlike a null stages field, which
// stays absent.
TEST(ReaderValues, StagesKeepDocumentOrderAndEmptyMappingIsPresent) {
    auto image = read_ok("stages:\n  zeta:\n  alpha: {}\n");
    ASSERT_TRUE(image.stages.has_value());
    EXPECT_EQ(*image.stages, (KStageMap{{"zeta", KStage{}}, {"alpha", KStage{}}}));
    EXPECT_EQ(read_ok("stages: {}\n").stages, KStageMap{});
}

// An alias yields the anchored scalar's text. A quoted key matches a field name just as a plain
// one does.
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
