/*
 * Tests how the installer finds a usable buildah: it checks a list of candidate paths in order,
 * runs each with --version, parses the answer and compares it with a minimum. When no candidate
 * works, the free find_buildah falls back to a command search through PATH. The tests stand in for
 * buildah with small sh scripts in temporary directories and redirect HOME, PATH and
 * XDG_CACHE_HOME through ScopedEnv. They check the returned BuildahInfo or InstallError and also
 * the exact log lines. Version answers are cached in a file under the cache directory and asked
 * again once the program file changes.
 */
#include "kelvo/builder/buildah/installer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/fake_buildah.hpp"
#include "../support/log_capture.hpp"
#include "../support/scoped_env.hpp"
#include "../support/temp_dir.hpp"
#include "kelvo/builder/buildah/version.hpp"

namespace kelvo::builder::buildah {
namespace {

using std::filesystem::path;
using test_support::TempDir;

// Every captured log line is the level, a space, this target, then the message, and the expected
// lines below are built the same way.
constexpr std::string_view kTarget = "kelvo_builder::buildah::install: ";

// A program that answers --version the way `body` (a sh script) does.
path program(const TempDir& dir, const path& relative, std::string_view body) {
    // Owner read, write and execute let the script be run directly, with the shebang handing it to
    // /bin/sh; the returned path is what found programs are compared against.
    return dir.write(relative, "#!/bin/sh\n" + std::string(body) + "\n",
                     std::filesystem::perms::owner_all);
}

std::string version_line(std::string_view version) {
    // For example, version_line("1.30.1") prints "buildah version 1.30.1 (image-spec 1.1.0)", from
    // which the parser takes 1.30.1, the dotted run after the word version.
    return "echo 'buildah version " + std::string(version) + " (image-spec 1.1.0)'";
}

// With a home, the install directory <home>/.kelvo/bin is tried first. Without one, the install
// directory is /usr/local/lib/kelvo, which is already a fixed place, so its buildah is listed
// once, not twice.
TEST(CandidatePaths, StartInTheInstallDirectoryWithoutDuplicates) {
    const BuildahInstaller with_home(path("/home/u"));
    EXPECT_EQ(with_home.install_dir(), "/home/u/.kelvo/bin");
    EXPECT_EQ(with_home.min_version(), "1.28.0");
    EXPECT_EQ(with_home.candidate_paths(),
              (std::vector<path>{"/home/u/.kelvo/bin/buildah", "/usr/local/lib/kelvo/buildah",
                                 "/usr/bin/buildah", "/usr/local/bin/buildah", "/bin/buildah"}));

    const BuildahInstaller without_home(std::nullopt);
    EXPECT_EQ(without_home.install_dir(), "/usr/local/lib/kelvo");
    EXPECT_EQ(without_home.candidate_paths(),
              (std::vector<path>{"/usr/local/lib/kelvo/buildah", "/usr/bin/buildah",
                                 "/usr/local/bin/buildah", "/bin/buildah"}));

    test_support::ScopedEnv env;
    env.set("HOME", "/srv/builder");
    // A default-constructed installer reads HOME from the environment at construction, and
    // ScopedEnv puts the old value back when the test ends.
    EXPECT_EQ(BuildahInstaller().install_dir(), "/srv/builder/.kelvo/bin");
}

TEST(FindBuildah, UsesTheFakeInTheHomeDirectory) {
    // The fake is found by the default-constructed installer among its candidates, answers
    // --version with 1.33.0 unless told otherwise, and records each argv it is run with.
    test_support::FakeBuildah fake;
    test_support::LogCapture log;
    const auto found = BuildahInstaller().find_buildah();
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(*found, (BuildahInfo{fake.program(), "1.33.0"}));
    // A single --version call shows that the search stops at the first candidate that works.
    EXPECT_EQ(fake.calls(), (std::vector<test_support::Argv>{{"--version"}}));
    const std::string shown = fake.program().string();
    // One TRACE for the one candidate checked, then two INFO lines, found and using, for the
    // chosen program.
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "TRACE " + std::string(kTarget) + "Checking for buildah at: " + shown,
            "INFO " + std::string(kTarget) + "Found buildah at " + shown + " (version 1.33.0)",
            "INFO " + std::string(kTarget) + "Using buildah 1.33.0 at " + shown}));
}

TEST(FindBuildah, RefusesAVersionBelowTheMinimum) {
    test_support::FakeBuildah fake;
    // Exit status 0 with a parseable but low version: 1.9 is below 1.28.0 because the fields
    // compare as numbers, 9 < 28, not as text.
    fake.answer("--version", 0, "buildah version 1.9 (image-spec)\n");
    test_support::LogCapture log;
    const auto found = BuildahInstaller().find_buildah();
    ASSERT_FALSE(found);
    // The error carries the found version and the minimum, and message() puts both into one
    // sentence.
    EXPECT_EQ(found.error(), (InstallError::VersionTooOld{"1.9", "1.28.0"}));
    EXPECT_EQ(found.error().message(),
              "Buildah version 1.9 is below minimum required version 1.28.0");
    EXPECT_EQ(log.lines().back(), "WARN " + std::string(kTarget) +
                                      "Found buildah 1.9 but minimum required version is 1.28.0");
}

// Covers a missing path, a directory named buildah, a dangling symlink, a script exiting 1, a
// script whose output has no parseable version, and finally one good script.
TEST(FindBuildah, SkipsCandidatesThatAreNotUsablePrograms) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "directory/buildah");
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "broken");
    const path failing = program(dir, "failing", "echo oops >&2; exit 1");
    const path garbled = program(dir, "garbled", "echo 'Buildah Version: v1.30.0'");
    // The -dev suffix does not lower 1.28.0 below the minimum 1.28.0.
    const path good = program(dir, "good", version_line("1.28.0-dev"));
    const std::vector<path> candidates = {dir.path() / "missing",
                                          dir.path() / "directory/buildah",
                                          dir.path() / "broken",
                                          failing,
                                          garbled,
                                          good};

    test_support::LogCapture log;
    const auto found = find_buildah(candidates, kMinimumBuildahVersion);
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(*found, (BuildahInfo{good, "1.28.0-dev"}));

    std::vector<std::string> expected;
    // Every candidate gets a TRACE, but only programs that ran and still gave no version get a
    // DEBUG line. The missing path, the directory and the dangling symlink pass without one.
    for (const path& candidate : candidates) {
        expected.push_back("TRACE " + std::string(kTarget) +
                           "Checking for buildah at: " + candidate.string());
        if (candidate == failing) {
            // The script's stderr "oops" becomes the end of the message.
            expected.push_back("DEBUG " + std::string(kTarget) + "Found buildah at " +
                               failing.string() +
                               " but couldn't get version: Failed to execute buildah: buildah "
                               "--version failed: oops");
        } else if (candidate == garbled) {
            // The whole unparsed output is quoted back in the message.
            expected.push_back("DEBUG " + std::string(kTarget) + "Found buildah at " +
                               garbled.string() +
                               " but couldn't get version: Failed to parse buildah version "
                               "output: Could not parse version from: Buildah Version: v1.30.0");
        }
    }
    expected.push_back("INFO " + std::string(kTarget) + "Found buildah at " + good.string() +
                       " (version 1.28.0-dev)");
    expected.push_back("INFO " + std::string(kTarget) + "Using buildah 1.28.0-dev at " +
                       good.string());
    EXPECT_EQ(log.lines(), expected);
}

// The command search runs with a PATH of our choosing; `which` and `sh` are found through it.
struct SearchCase {
    const char* name;
    bool which_works;  // false: a `which` that always fails
    // False leaves no which in the directory at all, as opposed to a which that fails.
    bool has_which;
    // Whether sh is linked into the search directory.
    bool has_sh;
    std::string buildah_body;
    std::optional<std::string> version;  // absent: not found
};

class CommandSearch : public testing::TestWithParam<SearchCase> {};

// The only fixed candidate is missing, so whatever is found comes from the command search through
// a PATH that holds nothing but the temporary bin directory.
TEST_P(CommandSearch, FindsBuildahOutsideTheFixedPlaces) {
    TempDir dir;
    const path bin = dir.path() / "bin";
    const path buildah = program(dir, "bin/buildah", GetParam().buildah_body);
    if (GetParam().has_which) {
        if (GetParam().which_works) {
            std::filesystem::create_symlink("/usr/bin/which", bin / "which");
        } else {
            // The script's own shebang names /bin/sh by absolute path, so this failing which runs
            // even when sh is not in PATH.
            program(dir, "bin/which", "exit 1");
        }
    }
    if (GetParam().has_sh) {
        std::filesystem::create_symlink("/bin/sh", bin / "sh");
    }
    test_support::ScopedEnv env;
    env.set("PATH", bin.string());

    const auto found = find_buildah(std::vector<path>{dir.path() / "missing"}, "1.28.0");
    if (GetParam().version) {
        ASSERT_TRUE(found) << found.error().message();
        EXPECT_EQ(*found, (BuildahInfo{buildah, *GetParam().version}));
    } else {
        ASSERT_FALSE(found);
        // A program the search finds whose --version fails still ends as NotFound, not as a
        // version error.
        EXPECT_EQ(found.error(), InstallError::NotFound{});
    }
}

// Going by these cases, a working which finds buildah without sh, sh finds it when which exits 1,
// sh alone finds nothing when which is absent, and a failing which without sh finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandSearch,
    testing::Values(
        SearchCase{"ByWhich", true, true, false, version_line("1.30.1"), "1.30.1"},
        SearchCase{"ByShellWhenWhichFails", false, true, true, version_line("1.31.0"), "1.31.0"},
        SearchCase{"NotWithoutWhich", false, false, true, version_line("1.31.0"), std::nullopt},
        SearchCase{"NotWhenItsVersionFails", true, true, true, "exit 2", std::nullopt},
        SearchCase{"NeitherFinds", false, true, false, version_line("1.31.0"), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(FindBuildah, ReportsNotFoundWithAWarning) {
    test_support::ScopedEnv env;
    // An empty candidate list and a PATH with nothing in it leave the search nothing to find.
    env.set("PATH", "/nonexistent");
    test_support::LogCapture log;
    const auto found = find_buildah({}, kMinimumBuildahVersion);
    ASSERT_FALSE(found);
    // Only the start of the message is fixed here.
    EXPECT_TRUE(found.error().message().starts_with("Buildah not found. Install"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN " + std::string(kTarget) +
                                                    "Buildah not found on system"});
}

// In order: a missing program gives os error 2, and a file without execute permission gives os
// error 13. A non-zero exit gives its stderr with the spaces trimmed, even though a version was
// printed. A kill by signal leaves stderr empty, so the message ends after "failed: ", and output
// without the word version fails to parse.
TEST(GetVersion, ExplainsWhyNoVersionCameBack) {
    TempDir dir;
    const path not_executable = dir.write("plain", "#!/bin/sh\necho version 1.30.0\n");
    const std::vector<std::pair<path, std::string>> cases = {
        {dir.path() / "missing",
         "Failed to execute buildah: No such file or directory (os error 2)"},
        {not_executable, "Failed to execute buildah: Permission denied (os error 13)"},
        {program(dir, "failing", "echo ' oops ' >&2; echo 'version 1.30.0'; exit 1"),
         "Failed to execute buildah: buildah --version failed: oops"},
        {program(dir, "killed", "kill -9 $$"),
         "Failed to execute buildah: buildah --version failed: "},
        {program(dir, "wordless", "echo 1.30.0"),
         "Failed to parse buildah version output: Could not parse version from: 1.30.0"},
    };
    for (const auto& [candidate, message] : cases) {
        const auto version = get_version(candidate);
        ASSERT_FALSE(version) << candidate;
        EXPECT_EQ(version.error().message(), message);
    }
}

// Asked once while the file stays the same, and written down for later processes; asked
// again once it changes. A damaged cache file is only a miss.
TEST(GetVersion, AsksOnceUntilTheProgramChanges) {
    TempDir dir;
    test_support::ScopedEnv env;
    // The version cache then lives under the temporary directory, at cache/kelvo/buildah-versions.
    env.set("XDG_CACHE_HOME", (dir.path() / "cache").string());
    const path asked = dir.path() / "asked";
    // Each run of the script appends "x\n" to the asked file before printing its version.
    const std::string body = "echo x >> '" + asked.string() + "'; ";
    const path buildah = program(dir, "buildah", body + version_line("1.30.1"));
    // Each run adds two bytes, so after two runs "x\nx\n" is 4 bytes and the count is 2.
    const auto times_asked = [&] { return test_support::read_text(asked).size() / 2; };

    EXPECT_EQ(get_version(buildah), "1.30.1");
    // The second call is answered from the cache, so the script is not run again.
    EXPECT_EQ(get_version(buildah), "1.30.1");
    EXPECT_EQ(times_asked(), 1U);
    const std::string cached = test_support::read_text(dir.path() / "cache/kelvo/buildah-versions");
    // Only the end of the entry is checked: a tab, the version, a tab and the program path.
    EXPECT_TRUE(cached.ends_with("\t1.30.1\t" + buildah.string() + "\n")) << cached;

    // Rewriting the script changes the file, so the stored entry no longer counts and the program
    // is run again.
    program(dir, "buildah", body + version_line("1.31.0"));
    EXPECT_EQ(get_version(buildah), "1.31.0");
    EXPECT_EQ(times_asked(), 2U);

    // Malformed lines in the cache must not make get_version fail; the new program is simply run.
    dir.write("cache/kelvo/buildah-versions", "no tabs here\n\t\n");
    const path other = program(dir, "other", body + version_line("1.32.0"));
    EXPECT_EQ(get_version(other), "1.32.0");
    EXPECT_EQ(times_asked(), 3U);
}

// The buildah of this machine, when there is one at the usual place.
TEST(FindBuildah, FindsTheSystemBuildahWithoutAskingWhich) {
    if (!std::filesystem::is_regular_file("/usr/bin/buildah")) {
        GTEST_SKIP() << "no /usr/bin/buildah";
    }
    TempDir home;
    const path marker = home.path() / "which-called";
    // If the search ever runs this which, it leaves the marker file behind.
    program(home, "bin/which", "touch '" + marker.string() + "'; exit 1");
    test_support::ScopedEnv env;
    env.set("PATH", (home.path() / "bin").string() + ":/usr/bin:/bin");

    // The temporary home has no buildah in its install directory, so the first fixed place that
    // holds one is /usr/bin/buildah.
    const auto found = BuildahInstaller(home.path()).find_buildah();
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(found->path, "/usr/bin/buildah");
    // The machine's buildah version varies, so only the minimum is checked.
    EXPECT_TRUE(version_at_least(found->version, "1.28.0")) << found->version;
    // Once a fixed candidate works, which is never run.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace kelvo::builder::buildah
