// The build cache's key for COPY and ADD: it moves with what the instruction copies and with
// nothing else.

#include "context_digest.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/temp_dir.hpp"

namespace kelvo::builder {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// The file is opened in binary mode and truncated, so its content is exactly the given text. The
// stream is a temporary, so it is flushed and closed before the next statement takes a digest.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// app/ with a subdirectory and a link, files beside it, and a file outside the context.
void fill(const fs::path& context) {
    // create_directories also creates the context directory itself.
    // DependsOnTheSourcesNotOnWhereTheContextIs relies on this, because it calls fill on a
    // directory that does not exist yet.
    fs::create_directories(context / "app/lib");
    write(context / "app/main.c", "int main() {}\n");
    write(context / "app/lib/util.c", "int util;\n");
    // The relative target resolves inside app/, so this link stays within the context.
    fs::create_symlink("main.c", context / "app/current");
    write(context / "config.json", "{}\n");
    write(context / "notes.txt", "notes\n");
    // applink points at a directory, which lets the "linked source" case copy applink/lib.
    fs::create_symlink("app", context / "applink");
    // The outside file sits in the context's parent directory and is named after the context. For
    // ".../context" it is ".../context-outside".
    write(context.parent_path() / (context.filename().string() + "-outside"), "outside\n");
    // This absolute link named "out" points at the file outside the context. The last case uses it
    // to show that changing that file leaves the key unchanged.
    fs::create_symlink(context.parent_path() / (context.filename().string() + "-outside"),
                       context / "out");
}

// EXPECT_TRUE records a failure without stopping the test. On error the function returns "", so a
// case still compares two values and does not crash.
std::string digest_of(const fs::path& context, const std::vector<std::string>& sources,
                      const std::vector<std::string>& ignore) {
    const auto digest = context_digest(context, sources, IgnoreRules::from_patterns(ignore));
    EXPECT_TRUE(digest) << digest.error().message();
    return digest.value_or("");
}

// Describes one mutation. "sources" and "ignore" are used for both digests, "apply" changes a
// freshly filled context, and "same" says whether the digest must stay equal.
struct Change {
    std::string what;
    std::vector<std::string> sources;
    std::vector<std::string> ignore;
    std::function<void(const fs::path&)> apply;
    bool same;
};

TEST(ContextDigest, ChangesExactlyWithWhatIsCopied) {
    // Repeats fill's naming rule so the last case can rewrite the file outside the context.
    const auto outside = [](const fs::path& context) {
        return context.parent_path() / (context.filename().string() + "-outside");
    };
    const std::vector<Change> changes = {
        {"content",
         {"app"},
         {},
         [](const fs::path& c) { write(c / "app/main.c", "int x;\n"); },
         false},
        {"touch only",
         {"app"},
         {},
         [](const fs::path& c) {
             // Moves only the modification time back one hour. Because the case expects the same
             // digest, timestamps are not part of the key.
             fs::last_write_time(c / "app/main.c",
                                 fs::last_write_time(c / "app/main.c") - std::chrono::hours(1));
         },
         true},
        {"chmod",
         {"app"},
         {},
         [](const fs::path& c) {
             // Adding the owner execute bit is expected to change the key, so file mode is part of
             // it.
             fs::permissions(c / "app/main.c", fs::perms::owner_exec, fs::perm_options::add);
         },
         false},
        {"rename",
         {"app"},
         {},
         [](const fs::path& c) { fs::rename(c / "app/main.c", c / "app/start.c"); },
         false},
        {"new file in a copied directory",
         {"."},
         {},
         [](const fs::path& c) { write(c / "app/lib/new.c", ""); },
         false},
        {"ignored file",
         {"."},
         {"app/lib"},
         [](const fs::path& c) { write(c / "app/lib/util.c", "int other;\n"); },
         true},
        {"file outside the sources",
         {"app", "config.json"},
         {},
         [](const fs::path& c) { write(c / "notes.txt", "more\n"); },
         true},
        {"non-matching file beside a glob",
         {"*.json"},
         {},
         [](const fs::path& c) { write(c / "notes.txt", "more\n"); },
         true},
        {"matching file of a glob",
         {"*.json"},
         {},
         [](const fs::path& c) { write(c / "config.json", "{\"a\":1}\n"); },
         false},
        // In a source "**" is one directory, as '*' is.
        {"file deeper than a \"**\" source reaches",
         {"**/*.c"},
         {},
         [](const fs::path& c) { write(c / "app/lib/util.c", "int other;\n"); },
         true},
        {"file a \"**\" source reaches",
         {"**/*.c"},
         {},
         [](const fs::path& c) { write(c / "app/main.c", "int x;\n"); },
         false},
        {"symlink target",
         {"app"},
         {},
         [](const fs::path& c) {
             // The old link is removed first because create_symlink fails when the path exists.
             // Only the link's target text changes.
             fs::remove(c / "app/current");
             fs::create_symlink("lib/util.c", c / "app/current");
         },
         false},
        {"file an exception brings back",
         {"app"},
         {"app/lib", "!app/lib/util.c"},
         [](const fs::path& c) { write(c / "app/lib/util.c", "int other;\n"); },
         false},
        // buildah creates such a directory afresh rather than copying it.
        {"mode of an ignored directory an exception looks into",
         {"app"},
         {"app/lib", "!app/lib/util.c"},
         [](const fs::path& c) { fs::permissions(c / "app/lib", fs::perms::owner_all); },
         true},
        // A directory source gives its content, not itself.
        {"mode of the source directory",
         {"app"},
         {},
         [](const fs::path& c) { fs::permissions(c / "app", fs::perms::owner_all); },
         true},
        {"file reached through a linked source",
         {"applink/lib"},
         {},
         [](const fs::path& c) { write(c / "app/lib/util.c", "int other;\n"); },
         false},
        {"file outside the context behind an absolute link",
         {"out", "../outside"},
         {},
         [&outside](const fs::path& c) { write(outside(c), "changed\n"); },
         true},
    };
    // Each case gets its own TempDir and a new context, so one case's change never reaches the
    // next.
    for (const Change& change : changes) {
        const TempDir dir;
        const fs::path context = dir.path() / "context";
        fs::create_directory(context);
        fill(context);
        // The digest is taken again with the same sources and ignore rules, and the equality of
        // the two is compared with "same".
        const std::string before = digest_of(context, change.sources, change.ignore);
        change.apply(context);
        EXPECT_EQ(digest_of(context, change.sources, change.ignore) == before, change.same)
            << change.what;
    }
}

TEST(ContextDigest, DependsOnTheSourcesNotOnWhereTheContextIs) {
    // These are two directories at different absolute paths with identical content. Equal digests
    // show that where the context lives is not in the key.
    const TempDir first;
    const TempDir second;
    fill(first.path() / "context");
    fill(second.path() / "context");
    const std::vector<std::string> sources = {"app", "*.json"};
    // The same two sources listed in another order must give a different key.
    EXPECT_EQ(digest_of(first.path() / "context", sources, {}),
              digest_of(second.path() / "context", sources, {}));
    // The same files taken apart give another key: the sources decide where they land.
    EXPECT_NE(digest_of(first.path() / "context", {"app/main.c", "app/lib"}, {}),
              digest_of(first.path() / "context", {"app/lib", "app/main.c"}, {}));
}

TEST(ContextDigest, AContextThatCannotBeReadIsAnError) {
    const TempDir dir;
    // The context path does not exist. The error text ends with the operating system's message for
    // error 2.
    const auto digest =
        context_digest(dir.path() / "absent", {"."}, IgnoreRules::from_patterns({}));
    ASSERT_FALSE(digest);
    EXPECT_EQ(digest.error().message(), "Failed to read build context at '" +
                                            (dir.path() / "absent").string() +
                                            "': No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kelvo::builder
