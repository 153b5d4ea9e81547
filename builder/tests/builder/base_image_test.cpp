// The reference a stage's base is created from.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "build_harness.hpp"

namespace kelvo::builder {
namespace {

// The text after FROM, the optional default registry, and the reference that the buildah from call
// is expected to receive.
struct BaseCase {
    std::string written;
    std::optional<std::string> default_registry;
    std::string handed_to_buildah;
};

class BaseImage : public testing::TestWithParam<BaseCase> {};

TEST_P(BaseImage, IsResolvedForBuildahFrom) {
    const BaseCase& c = GetParam();
    test_support::BuildHarness harness;
    harness.write("Dockerfile", "FROM " + c.written + "\n");
    // The default registry is set on the builder only for cases that have one.
    const auto record = harness.build([&](ImageBuilder b) {
        return c.default_registry ? std::move(b).default_registry(*c.default_registry)
                                  : std::move(b);
    });
    ASSERT_TRUE(record.result) << record.result.error().message();
    ASSERT_GE(record.calls.size(), 2u);
    // The second recorded buildah call must be from with the resolved reference.
    EXPECT_EQ(record.calls[1], (test_support::Argv{"from", c.handed_to_buildah}));
    // The event shows the base as written, not as resolved.
    EXPECT_EQ(record.events.at(1), "StageStarted 0 - " + c.written);
}

// A digest of the right shape: sha256 followed by 64 hex digits.
const std::string kDigest = "sha256:" + std::string(64, 'a');

// Short names gain docker.io, library/ when they have a single segment, and :latest when they have
// no tag or digest. A default registry replaces docker.io and drops library/. Names with their own
// registry, such as quay.io, localhost or localhost:5000, are kept, and scratch is passed through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bases, BaseImage,
    testing::Values(
        BaseCase{"scratch", "mirror.example", "scratch"},
        BaseCase{"alpine", std::nullopt, "docker.io/library/alpine:latest"},
        BaseCase{"alpine:3.20", std::nullopt, "docker.io/library/alpine:3.20"},
        BaseCase{"org/app", std::nullopt, "docker.io/org/app:latest"},
        BaseCase{"alpine@" + kDigest, std::nullopt, "docker.io/library/alpine@" + kDigest},
        BaseCase{"quay.io/org/app", std::nullopt, "quay.io/org/app:latest"},
        BaseCase{"alpine", "mirror.example", "mirror.example/alpine:latest"},
        BaseCase{"org/app:2", "mirror.example", "mirror.example/org/app:2"},
        // The digest pins the content whichever registry serves it.
        BaseCase{"alpine@" + kDigest, "mirror.example", "mirror.example/alpine@" + kDigest},
        BaseCase{"localhost:5000/app", "mirror.example", "localhost:5000/app:latest"},
        BaseCase{"localhost/app:1", "mirror.example", "localhost/app:1"}));

}  // namespace
}  // namespace kelvo::builder
