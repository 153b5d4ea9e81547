// The build cache's key for COPY against what buildah really copies: changing a context file
// must change the key exactly when the file lands in the image.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "context_digest.hpp"
#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

namespace fs = std::filesystem;

// The contents of the regular files under `directory`: each context file holds its own path.
std::set<std::string> copied_under(const fs::path& directory) {
    // Only regular files, not links to them, so a symlinked file is not counted twice. Each
    // context file holds its own path, so the set names the context files that landed.
    std::set<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            contents.insert(test_support::read_text(entry.path()));
        }
    }
    return contents;
}

TEST_F(RealBuild, TheCopyKeyChangesWithTheFilesBuildahCopiesAndNoOthers) {
    const std::vector<std::string> files = {
        "app/main.c",       "app/lib/util.c",      "app/lib/cache.tmp", "app/build/a.o",
        "app/build/keep.o", "config.json",         "other.json",        "notes.txt",
        "docs/guide.md",    "docs/private/top.md", "docs/sub/deep.md",  "README.md"};
    // Each file's content is its own path.
    for (const std::string& file : files) {
        write(file, file);
    }
    // A relative link from linked to app/lib, so COPY linked reaches files under app/lib.
    fs::create_symlink("app/lib", context() / "linked");
    // Excludes app/build but brings back keep.o. It also excludes every .tmp file, docs/private
    // and the top-level notes.txt. The line starting with # is a comment, so README.md stays.
    write(".dockerignore",
          "app/build\n!app/build/keep.o\n**/*.tmp\ndocs/private\n# README.md\n/notes.txt\n");
    // Four COPYs, each to its own directory, so every copy's files can be read apart.
    const std::vector<std::pair<std::string, std::vector<std::string>>> copies = {
        {"/a", {"app"}},
        {"/b", {"*.json", "docs/*.md"}},
        {"/c", {"linked"}},
        {"/d", {"."}},
    };
    std::string dockerfile = fmt::format("FROM {}\n", base());
    for (const auto& [destination, sources] : copies) {
        dockerfile += fmt::format("COPY {} {}/\n", fmt::join(sources, " "), destination);
    }
    write("Dockerfile", dockerfile);
    const std::string tag = "localhost/kelvo-test-" + id() + ":digest";
    const BuildRecord record = build([&](ImageBuilder b) { return std::move(b).tag(tag); });
    ASSERT_TRUE(record.result) << record.result.error().message();
    const MountedImage image(tag);

    // Reads the same ignore file buildah used.
    const auto rules = IgnoreRules::read(context() / ".dockerignore");
    ASSERT_TRUE(rules) << rules.error().message();
    for (const auto& [destination, sources] : copies) {
        const std::set<std::string> copied = copied_under(image.root() / destination.substr(1));
        ASSERT_FALSE(copied.empty()) << destination;
        for (const std::string& file : files) {
            // For each file: take the digest, append to the file, take it again, then restore the
            // file's text. The key must change exactly for files found under this COPY's
            // destination.
            const auto before = context_digest(context(), sources, *rules);
            std::ofstream(context() / file, std::ios::app) << "changed";
            const auto after = context_digest(context(), sources, *rules);
            write(file, file);
            // Asserted only after the restore, so a failure never leaves a file changed for the
            // next iterations.
            ASSERT_TRUE(before && after);
            EXPECT_EQ(*before != *after, copied.contains(file)) << destination << " " << file;
        }
    }
}

}  // namespace
}  // namespace kelvo::builder::real_test
