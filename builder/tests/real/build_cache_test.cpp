// The instruction cache with the real buildah: which steps a rebuild takes from the cache after
// each kind of change, and that a cached rebuild makes the image an uncached build makes.

#include "kelvo/builder/build_cache.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

// Lists every image in the storage as name:tag and keeps those in the localhost/kelvo-cache
// repository, the set the prune test expects to shrink to nothing.
std::set<std::string> cache_images() {
    std::set<std::string> names;
    for (std::string& name : listed({"images"}, "{{.Name}}:{{.Tag}}")) {
        if (name.starts_with("localhost/kelvo-cache:")) {
            names.insert(std::move(name));
        }
    }
    return names;
}

// A buildah storage of the test's own (vfs under a temporary directory): what other builds
// running at the same time store or prune never meets this test's cache, and it all goes at
// the end.
class OwnStorage {
  protected:
    // Writes a storage.conf whose graph and run roots lie inside the temporary directory. It then
    // points CONTAINERS_STORAGE_CONF at that file for the fixture's lifetime, so every buildah
    // call the test makes uses this storage.
    OwnStorage() {
        directory_.write("storage.conf",
                         fmt::format("[storage]\ndriver = \"vfs\"\ngraphroot = \"{0}/graph\"\n"
                                     "runroot = \"{0}/run\"\n",
                                     directory_.path().string()));
        env_.set("CONTAINERS_STORAGE_CONF", (directory_.path() / "storage.conf").string());
    }
    // The body runs before the members are destroyed, so env_ still names this storage here.
    // Containers go first, then every image by force; the TempDir then deletes the files.
    ~OwnStorage() {
        buildah({"rm", "--all"});
        buildah({"rmi", "--all", "--force"});
    }

  private:
    // Declared before env_, so it is destroyed after env_ has been torn down.
    test_support::TempDir directory_;
    test_support::ScopedEnv env_;
};

// OwnStorage is the first base, so it is constructed before RealBuild's constructor runs and
// destroyed only after RealBuild's destructor has finished.
class CachedBuild : private OwnStorage, public RealBuild {
  protected:
    // The stage has eleven instructions after FROM, one entry each in a cached_steps result. In
    // order they are: 0 ARG, 1 RUN echo, 2 ENV, 3 WORKDIR, 4 COPY a.txt, 5 RUN cat, 6 VOLUME, 7
    // COPY dir, 8 RUN ls, 9 LABEL and 10 CMD.
    void write_context() {
        write("Dockerfile", fmt::format("FROM {}\n"
                                        "ARG V\n"
                                        "RUN echo \"v=$V\" > /v\n"
                                        "ENV GREETING=hello\n"
                                        "WORKDIR /work\n"
                                        "COPY a.txt /a.txt\n"
                                        "RUN cat /a.txt > /a-copy\n"
                                        "VOLUME /data\n"
                                        "COPY dir /dir\n"
                                        "RUN ls /dir > /listing\n"
                                        "LABEL purpose=cache\n"
                                        "CMD [\"cat\", \"/listing\"]\n",
                                        base()));
        // dir/ignored.txt is excluded by the ignore file, so a change to it must not reach COPY
        // dir.
        write(".dockerignore", "dir/ignored.txt\n");
        write("a.txt", "a\n");
        write("dir/b.txt", "b\n");
        write("dir/ignored.txt", "ignored\n");
    }

    // Replaces the first occurrence of from with to. If from is absent, ASSERT_NE records a fatal
    // failure and returns from this helper without rewriting the file.
    void edit_dockerfile(std::string_view from, std::string_view to) {
        std::string text = test_support::read_text(context() / "Dockerfile");
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        write("Dockerfile", text);
    }

    // For every step of the one stage: whether it came from the cache.
    std::vector<bool> cached_steps(const StringMap& args = {}, bool cache = true) {
        // Builds with the given arguments, with the cache on by default. It keeps one bool per
        // InstructionComplete event, in event order. Any output line containing "[Warning] cache"
        // fails the test, even when the hit pattern matches.
        const BuildRecord record = build([&](ImageBuilder b) {
            return std::move(b).tag(image()).build_args(args).cache(cache);
        });
        EXPECT_TRUE(record.result) << record.result.error().message();
        std::vector<bool> cached;
        for (const BuildEvent& event : record.events) {
            if (const auto* complete = std::get_if<InstructionComplete>(&event)) {
                cached.push_back(complete->cached);
            }
            if (const auto* output = std::get_if<Output>(&event)) {
                EXPECT_EQ(output->line.find("[Warning] cache"), std::string::npos) << output->line;
            }
        }
        return cached;
    }

    // Every build in a test uses the same tag, so each rebuild takes over the name from the one
    // before.
    std::string image() const { return "localhost/kelvo-test-" + id() + ":cached"; }
};

// One letter per instruction keeps the expected vectors readable.
constexpr bool H = true;   // hit
constexpr bool M = false;  // miss

// The cases run in order and each keeps the context the one before left. So each expected vector
// describes a rebuild against the previous build, not against the first.
TEST_F(CachedBuild, ARebuildRunsExactlyTheStepsAChangeReaches) {
    write_context();
    // The storage starts empty, so the first build misses on all eleven instructions.
    ASSERT_EQ(cached_steps(), std::vector<bool>(11, M));

    struct Case {
        const char* change;
        std::function<void()> make;
        StringMap args;
        std::vector<bool> expected;
    };
    const auto path = [&](const char* relative) { return context() / relative; };
    // A change misses at the instruction it reaches and at every one after it, so the first M
    // falls at that instruction's index. From the build argument case on, V=2 is passed every
    // time, so later cases see no argument change.
    const std::vector<Case> cases{
        {"nothing", [] {}, {}, std::vector<bool>(11, H)},
        {"a copied file touched only",
         [&] {
             // Only the modification time moves and the content stays the same, so every step
             // still hits.
             std::filesystem::last_write_time(path("a.txt"),
                                              std::filesystem::file_time_type::clock::now());
         },
         {},
         std::vector<bool>(11, H)},
        {"an ignored file in a copied directory",
         [&] { write("dir/ignored.txt", "other\n"); },
         {},
         std::vector<bool>(11, H)},
        {"a file copied late",
         [&] { write("dir/b.txt", "B\n"); },
         {},
         {H, H, H, H, H, H, H, M, M, M, M}},
        {"a file's mode",
         [&] {
             // Adding owner execute to a file under dir changes what COPY dir carries. It misses
             // from index 7 on, just as a content change does.
             std::filesystem::permissions(path("dir/b.txt"), std::filesystem::perms::owner_exec,
                                          std::filesystem::perm_options::add);
         },
         {},
         {H, H, H, H, H, H, H, M, M, M, M}},
        {"a file copied early",
         [&] { write("a.txt", "A\n"); },
         {},
         {H, H, H, H, M, M, M, M, M, M, M}},
        {"a build argument in scope", [] {}, {{"V", "2"}}, std::vector<bool>(11, M)},
        {"a late instruction",
         [&] { edit_dockerfile("RUN ls /dir", "RUN ls -a /dir"); },
         {{"V", "2"}},
         {H, H, H, H, H, H, H, M, M, M, M}},
        {"an early instruction",
         [&] { edit_dockerfile("> /v", "> /v && true"); },
         {{"V", "2"}},
         std::vector<bool>(11, M)},
        {"the base image",
         [&] {
             // Records the current base's image ID and runs the support script to make
             // kelvo-test-base-<id> again. It then removes the old image by that ID, so nothing
             // cached on the old base can be reused.
             const std::string replaced = inspect_image(base())["FromImageID"];
             const Ran made = run(std::string(KELVO_SOURCE_DIR) + "/tests/support/make-base-image",
                                  {"kelvo-test-base-" + id()});
             ASSERT_EQ(made.exit_code, 0) << made.err;
             buildah({"rmi", replaced});
         },
         {{"V", "2"}},
         std::vector<bool>(11, M)},
    };
    // SCOPED_TRACE labels any failure with the case's change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        EXPECT_EQ(cached_steps(c.args), c.expected);
    }
}

// Three stages: deps, then built FROM deps, then a last stage copying from built. That gives four
// steps in all: deps's COPY and RUN, built's RUN, and the last COPY.
TEST_F(CachedBuild, StagesTakeWhatTheyNameFromTheCacheAndFollowItsChanges) {
    write("Dockerfile", fmt::format("FROM {0} AS deps\n"
                                    "COPY a.txt /a\n"
                                    "RUN cat /a > /deps\n"
                                    "FROM deps AS built\n"
                                    "RUN echo built >> /deps\n"
                                    "FROM {0}\n"
                                    "COPY --from=built /deps /out\n",
                                    base()));
    write("a.txt", "a\n");
    // Per stage in order: deps (COPY, RUN), built (RUN), the last (COPY).
    const auto steps = [&] {
        const BuildRecord record =
            build([&](ImageBuilder b) { return std::move(b).tag(image()).cache(true); });
        EXPECT_TRUE(record.result) << record.result.error().message();
        std::vector<bool> cached;
        for (const BuildEvent& event : record.events) {
            if (const auto* complete = std::get_if<InstructionComplete>(&event)) {
                cached.push_back(complete->cached);
            }
        }
        return cached;
    };
    // Empty cache, then an unchanged rebuild: four misses, then four hits.
    EXPECT_EQ(steps(), (std::vector<bool>{M, M, M, M}));
    EXPECT_EQ(steps(), (std::vector<bool>{H, H, H, H}));
    EXPECT_EQ(MountedImage(image()).read("/out"), "a\nbuilt\n");
    // a.txt feeds deps's COPY. Every later step misses, including built's RUN, whose FROM is deps,
    // and the last stage's COPY.
    write("a.txt", "A\n");
    EXPECT_EQ(steps(), (std::vector<bool>{M, M, M, M}));
    EXPECT_EQ(MountedImage(image()).read("/out"), "A\nbuilt\n");
    // A change in the last stage only: the earlier ones come whole from the cache.
    edit_dockerfile("/deps /out", "/deps /copied");
    // Only the last stage changed, so deps and built hit in full and only the final COPY runs.
    EXPECT_EQ(steps(), (std::vector<bool>{H, H, H, M}));
    EXPECT_EQ(MountedImage(image()).read("/copied"), "A\nbuilt\n");
    expect_no_leftovers();
}

// Everything under `root`: path, type and permission bits, and a file's content.
std::vector<std::string> listing(const std::filesystem::path& root) {
    // One line per entry: path relative to root, permission bits in octal, numeric file type, and
    // content for regular files. symlink_status lists links as links instead of following them.
    // The lines are sorted because directory iteration order is unspecified.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto status = entry.symlink_status();
        std::string line = fmt::format("{} {:o} {}", entry.path().lexically_relative(root).string(),
                                       static_cast<unsigned>(status.permissions()),
                                       static_cast<int>(status.type()));
        if (status.type() == std::filesystem::file_type::regular) {
            line += " " + test_support::read_text(entry.path());
        }
        entries.push_back(std::move(line));
    }
    std::ranges::sort(entries);
    return entries;
}

TEST_F(CachedBuild, ACachedRebuildMakesTheImageAnUncachedBuildMakes) {
    // The second build changes dir/b.txt, so it mixes cached and fresh steps. An uncached build of
    // the same context then serves as the reference.
    write_context();
    ASSERT_EQ(cached_steps(), std::vector<bool>(11, M));
    write("dir/b.txt", "B\n");
    // Index 5 is RUN cat, before COPY dir, so it hits while the steps from 7 on run again.
    ASSERT_EQ(cached_steps().at(5), H);
    const std::string uncached = "localhost/kelvo-test-" + id() + ":uncached";
    // Built without asking for the cache, under its own :uncached tag.
    const BuildRecord reference = build([&](ImageBuilder b) { return std::move(b).tag(uncached); });
    ASSERT_TRUE(reference.result) << reference.result.error().message();

    const nlohmann::json cached_image = inspect_image(image());
    const nlohmann::json uncached_image = inspect_image(uncached);
    // Only the configuration and the annotations are compared. The image IDs are allowed to
    // differ.
    EXPECT_EQ(cached_image["OCIv1"]["config"], uncached_image["OCIv1"]["config"]);
    EXPECT_EQ(cached_image["ImageAnnotations"], uncached_image["ImageAnnotations"]);
    // Not in the configuration, the annotations or the history.
    EXPECT_EQ(cached_image.dump().find("kelvo-cache"), std::string::npos) << cached_image.dump();
    // Compares the two filesystems entry by entry, using listing.
    EXPECT_EQ(listing(MountedImage(image()).root()), listing(MountedImage(uncached).root()));

    // Back to the first content: the first build's image, taken whole, shows the build's name
    // as its own, not the cache's.
    write("dir/b.txt", "b\n");
    // With b.txt back at its first content, all eleven steps hit. The final image then comes whole
    // from the cache.
    ASSERT_EQ(cached_steps(), std::vector<bool>(11, H));
    const std::string whole = inspect_image(image()).dump();
    EXPECT_EQ(whole.find("kelvo-cache"), std::string::npos) << whole;
    expect_no_leftovers();
}

TEST_F(CachedBuild, PruneRemovesTheCacheButNotAFinalImageStoredInIt) {
    write_context();
    ASSERT_EQ(cached_steps(), std::vector<bool>(11, M));
    // Cache images exist once a build has run with the cache.
    ASSERT_FALSE(cache_images().empty());

    // Every entry was made moments ago and is younger than an hour, so this prune keeps the cache.
    const auto young = prune_cache(std::chrono::hours(1));
    ASSERT_TRUE(young) << young.error().message();
    EXPECT_FALSE(cache_images().empty());
    // With no age given, the prune empties the cache and reports at least three removals.
    const auto all = prune_cache();
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_GE(all->removed, 3u);
    EXPECT_TRUE(cache_images().empty());
    // The final image stays under its tag with its label, though its content was stored in the
    // cache.
    EXPECT_EQ(inspect_image(image())["OCIv1"]["config"]["Labels"]["purpose"], "cache");
    buildah({"rmi", image()});
    // With the final image removed too, a rebuild finds nothing: all eleven steps miss.
    EXPECT_EQ(cached_steps(), std::vector<bool>(11, M));
}

}  // namespace
}  // namespace kelvo::builder::real_test
