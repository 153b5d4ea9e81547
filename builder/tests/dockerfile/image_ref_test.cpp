/*
 * Checks three things. ImageRef::parse splits a base reference into image, tag and digest, or
 * recognises scratch; to_string renders the result back; and qualify adds the default registry to
 * bare names. Parsing trims white space, Unicode spaces included, and keeps unexpanded variables
 * as written. The digest is split off at the last '@' before the tag is taken from what remains.
 * Qualify leaves scratch and stage references alone, as well as names whose first segment looks
 * like a host.
 */
#include "kelvo/builder/dockerfile/image_ref.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder {
namespace {

// Builds a registry reference whose tag and digest stay empty optionals unless given. That differs
// from an empty tag string, which "app:" yields and renders back with its colon.
ImageRef registry(std::string image, std::optional<std::string> tag = std::nullopt,
                  std::optional<std::string> digest = std::nullopt) {
    return ImageRef::Registry{
        .image = std::move(image), .tag = std::move(tag), .digest = std::move(digest)};
}

// One input text, the reference it must parse to, and its rendering. The rendering drops the
// surrounding white space and writes scratch in lower case.
struct ParseCase {
    std::string text;
    ImageRef parsed;
    std::string rendered;
};

TEST(ImageRefTest, ParsesAndRenders) {
    const std::string digest =
        "sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Only the whole word scratch, in any letter case, is the empty base. "scratchy" and
    // "scratch:1" are ordinary images. An empty text parses to a registry reference with an empty
    // name rather than failing.
    const std::vector<ParseCase> cases = {
        {"alpine", registry("alpine"), "alpine"},
        {"node:20-alpine", registry("node", "20-alpine"), "node:20-alpine"},
        {"alpine@" + digest, registry("alpine", std::nullopt, digest), "alpine@" + digest},
        // A tag before the digest is a tag too, so the name qualifies like any other.
        {"alpine:3.19@" + digest, registry("alpine", "3.19", digest), "alpine:3.19@" + digest},
        {"localhost:5000/app", registry("localhost:5000/app"), "localhost:5000/app"},
        {"localhost:5000/app:1.2", registry("localhost:5000/app", "1.2"), "localhost:5000/app:1.2"},
        {"quay.io/org/app:v1", registry("quay.io/org/app", "v1"), "quay.io/org/app:v1"},
        {"denoland/deno:latest", registry("denoland/deno", "latest"), "denoland/deno:latest"},
        {"app:", registry("app", ""), "app:"},
        {"${BASE}:${TAG}", registry("${BASE}", "${TAG}"), "${BASE}:${TAG}"},
        {"", registry(""), ""},
        {"  alpine:3 \t", registry("alpine", "3"), "alpine:3"},
        {"\u3000alpine\u00a0", registry("alpine"), "alpine"},  // Unicode white space
        {"scratch", ImageRef::Scratch{}, "scratch"},
        {" scratch ", ImageRef::Scratch{}, "scratch"},
        {"SCRATCH", ImageRef::Scratch{}, "scratch"},
        {"scratchy", registry("scratchy"), "scratchy"},
        {"scratch:1", registry("scratch", "1"), "scratch:1"},
    };
    // SCOPED_TRACE tags every failure with its input, because both checks share one loop.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ImageRef parsed = ImageRef::parse(c.text);
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(parsed.to_string(), c.rendered);
    }
}

// Everything after the last '@' is the digest, colons and all, so "sha256:x:y" stays whole. The
// tag then comes off what remains, "a:1", leaving the name "a".
TEST(ImageRefTest, DigestSplitsAtTheLastAtThenTheTagOff) {
    const ImageRef parsed = ImageRef::parse("a:1@sha256:x:y");
    EXPECT_EQ(parsed, registry("a", "1", "sha256:x:y"));
    // Fault held down: the tag stayed in the name, whose colon then read as a registry port.
    EXPECT_EQ(ImageRef::parse("node:20-alpine@sha256:ab").qualify(),
              registry("docker.io/library/node", "20-alpine", "sha256:ab"));
}

// A stage reference renders as its bare name. A reference with both a tag and a digest renders the
// tag first, then the digest.
TEST(ImageRefTest, RendersStagesAndBothTagAndDigest) {
    EXPECT_EQ(ImageRef(ImageRef::Stage{"builder"}).to_string(), "builder");
    EXPECT_EQ(registry("a", "1", "sha256:x").to_string(), "a:1@sha256:x");
}

// Bare names gain the default registry, with library/ inserted only for a single-segment name
// ("alpine" against "denoland/deno"); even an empty name gains it. A first segment that is
// localhost, contains a dot or carries a port is left as is, but "localhostx" is not taken for
// localhost. A lone "localhost" with no slash also stays unchanged.
TEST(ImageRefTest, QualifyNamesTheDefaultRegistry) {
    const std::vector<std::pair<ImageRef, ImageRef>> cases = {
        {registry("alpine", "3"), registry("docker.io/library/alpine", "3")},
        {registry("denoland/deno", "latest"), registry("docker.io/denoland/deno", "latest")},
        {registry("a/b/c", std::nullopt, "sha256:x"),
         registry("docker.io/a/b/c", std::nullopt, "sha256:x")},
        {registry(""), registry("docker.io/library/")},
        {registry("docker.io/library/alpine"), registry("docker.io/library/alpine")},
        {registry("quay.io/org/app"), registry("quay.io/org/app")},
        {registry("localhost/app"), registry("localhost/app")},
        {registry("localhost"), registry("localhost")},
        {registry("registry:5000/app"), registry("registry:5000/app")},
        {registry("localhostx/app"), registry("docker.io/localhostx/app")},
        {ImageRef::Scratch{}, ImageRef::Scratch{}},
        {ImageRef::Stage{"builder"}, ImageRef::Stage{"builder"}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.to_string());
        EXPECT_EQ(input.qualify(), expected);
    }
}

}  // namespace
}  // namespace kelvo::builder
