/*
 * Tests validate_file, which reads one build file and returns a ValidationResult. Read failures
 * and parse or validation failures become Invalid with a message. A Dockerfile that parses becomes
 * ValidDockerfile with one summary per stage, and a KImagefile becomes ValidKImagefile with a text
 * summary. Each test builds its files in a TempTree and compares the whole result, including the
 * displayed path, with an expected value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "kelvo/builder/build_file.hpp"
#include "kelvo/platform/utf8.hpp"
#include "temp_tree.hpp"
#include "validation_result_print.hpp"
#include "views/validate_view.hpp"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;
using Result = ValidationResult;
using testing::TempTree;

// Expected results hold the path in its displayed form, so every comparison goes through
// path_to_display as well.
std::string shown(const fs::path& path) {
    return platform::path_to_display(path);
}

TEST(ValidateFile, ProblemsWithTheFileBecomeInvalidResults) {
    TempTree tree;
    const auto dir = tree.dir("dir");
    // The 0xff byte can never occur in UTF-8, so this file exists and is regular but fails
    // decoding.
    const auto binary = tree.file("Dockerfile", "FROM alpine\n\xff\n");
    const auto fifo = tree.root() / "fifo";
    // Opening a named pipe for reading waits for a writer. The case below expects it to be refused
    // as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = tree.file("huge");
    // One byte past builder::kMaxBuildFileBytes is the smallest size the size check must refuse.
    fs::resize_file(huge, builder::kMaxBuildFileBytes + 1);
    const auto dangling = tree.root() / "dangling";
    // The relative target "missing" resolves next to the link, where nothing exists, so the link
    // dangles and is reported the same way as a missing file.
    fs::create_symlink("missing", dangling);
    // This path is never created. It is used both for "File not found" and for how a byte that is
    // not UTF-8 is displayed.
    const auto missing = tree.root() / "bad\xff";

    const std::pair<fs::path, std::string> cases[] = {
        {missing, "File not found"},
        {dangling, "File not found"},
        {dir, "Failed to read file: Is a directory (os error 21)"},
        {binary, "Failed to read file: stream did not contain valid UTF-8"},
        // Neither may block nor exhaust memory.
        {fifo, "Failed to read file: not a regular file"},
        {huge, "Failed to read file: file is larger than 16 MiB"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(validate_file(path), Result(Result::Invalid{shown(path), message})) << path;
    }
    // The display form replaces the invalid byte with U+FFFD and leaves the rest of the path as it
    // is.
    EXPECT_EQ(shown(missing), tree.root().string() + "/bad\uFFFD");
}

TEST(ValidateFile, DockerfileStagesAreSummarised) {
    TempTree tree;
    const auto path = tree.file("Dockerfile",
                                "FROM alpine:3.19 AS builder\nRUN make\nRUN make install\n"
                                "FROM scratch\nCOPY --from=builder /app /app\n");
    // A stage without AS is named "(unnamed)". instruction_count excludes FROM: stage 0 has two
    // RUN lines and stage 1 has one COPY.
    EXPECT_EQ(
        validate_file(path),
        Result(Result::ValidDockerfile{
            shown(path),
            {{.index = 0, .name = "builder", .base_image = "alpine:3.19", .instruction_count = 2},
             {.index = 1, .name = "(unnamed)", .base_image = "scratch", .instruction_count = 1}}}));
}

TEST(ValidateFile, ParserAndValidatorMessagesAreShownUnchanged) {
    TempTree tree;
    const auto dockerfile = tree.file("Containerfile", "FROM a\nEXPOSE 70000\n");
    EXPECT_EQ(validate_file(dockerfile),
              Result(Result::Invalid{
                  shown(dockerfile),
                  "Invalid instruction 'EXPOSE': line 2: Invalid port number: 70000"}));
    // What a build would substitute fails here too.
    const auto blank_base = tree.file("Dockerfile", "ARG BASE\nFROM ${BASE}\n");
    // ARG BASE has no default and no build argument is given, so ${BASE} is blank at FROM.
    EXPECT_EQ(validate_file(blank_base),
              Result(Result::Invalid{
                  shown(blank_base),
                  "Invalid instruction 'FROM': line 2: base name (${BASE}) should not be blank"}));
    // Only version "1" passes, so "2" fails even though the rest of the file is well formed.
    const auto kimagefile = tree.file("KImagefile", "version: 2\nbase: alpine\n");
    EXPECT_EQ(validate_file(kimagefile),
              Result(Result::Invalid{shown(kimagefile),
                                     "KImagefile validation error: unsupported version '2', only "
                                     "version \"1\" is supported"}));
}

TEST(ValidateFile, KImagefileModesAreSummarised) {
    // Each case maps a YAML text to its summary. A stage with build but no base is summarised as
    // FROM scratch, and a file with neither steps nor stages is the empty mode.
    const std::pair<const char*, const char*> cases[] = {
        {"runtime: Node20\n", "Mode: runtime template (Node20)"},
        {"stages:\n"
         "  builder:\n"
         "    base: golang:1.22\n"
         "    steps:\n"
         "      - run: go build\n"
         "  app:\n"
         "    build: ./base\n"
         "    steps:\n"
         "      - copy: /out\n"
         "        from: builder\n"
         "        to: /app\n"
         "      - user: app\n",
         "Mode: multi-stage (2 stages)\n"
         "  builder (FROM golang:1.22, 1 steps)\n"
         "  app (FROM scratch, 2 steps)"},
        {"version: \"1\"\nbase: alpine:3.19\nsteps:\n  - run: apk add curl\n",
         "Mode: single-stage (FROM alpine:3.19)\nSteps: 1"},
        {"wasm:\n  target: preview2\n", "Mode: WASM"},
        {"build: ./base\n", "Mode: empty (no build instructions)"},
    };
    TempTree tree;
    // All cases write the same name, KImagefile, in one tree.
    for (const auto& [yaml, summary] : cases) {
        const auto path = tree.file("KImagefile", yaml);
        // On failure the YAML is printed, so the failing case can be identified.
        EXPECT_EQ(validate_file(path), Result(Result::ValidKImagefile{shown(path), summary}))
            << yaml;
    }
}

}  // namespace
}  // namespace kelvo::cli
