/*
 * Covers PendingConfig, which holds config settings for one container and hands them out merged.
 * take returns copy calls that create the working directories first, then a single config call.
 * That call keeps any buildah options placed before "config" and, where asked, --add-history. add
 * returns false when a setting cannot join those already held. run_options gives a run the held
 * environment, working directory and user. take_directories hands out only the directory copies.
 */
#include "pending_config.hpp"

#include <gtest/gtest.h>

namespace kelvo::builder {
namespace {

using buildah::BuildahCommand;
using Args = std::vector<std::string>;

// Drains take for container "c", using /scratch/empty as the empty source directory, and keeps
// only each command's arguments.
std::vector<Args> taken(PendingConfig& pending) {
    std::vector<Args> args;
    for (BuildahCommand& command : pending.take("c", "/scratch/empty")) {
        args.push_back(std::move(command.args));
    }
    return args;
}

TEST(PendingConfig, ConsecutiveSettingsBecomeOneCallWithHistoryAndBuildahOptionsKept) {
    PendingConfig pending;
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--label", "a=1")));
    BuildahCommand env = BuildahCommand::config("c", {{"--env", "A=$$x"}}, true);
    // An option placed before "config" stays at the front of the merged call.
    env.args.insert(env.args.begin(), "--log-level=fatal");
    ASSERT_TRUE(pending.add(env));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--cmd", "[\"x\"]")));
    EXPECT_EQ(taken(pending),
              (std::vector<Args>{{"--log-level=fatal", "config", "--add-history", "--label", "a=1",
                                  "--env", "A=$$x", "--cmd", "[\"x\"]", "c"}}));
    // take empties what is held, so a second call yields nothing.
    EXPECT_EQ(taken(pending), std::vector<Args>{});
}

TEST(PendingConfig, ASecondHealthCheckWaitsForTheFirstToBeApplied) {
    PendingConfig pending;
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--healthcheck", "NONE")));
    // A second healthcheck is refused while the first is held, but an unrelated --user setting is
    // still accepted.
    EXPECT_FALSE(pending.add(BuildahCommand::config("c", "--healthcheck", "CMD true")));
    EXPECT_TRUE(pending.add(BuildahCommand::config("c", "--user", "nobody")));
}

// buildah would write the default PATH into the history entry of the file's own ENV.
TEST(PendingConfig, AVariableWithoutHistoryNeverSharesACallWithOneThatHasIt) {
    PendingConfig pending;
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--env", "PATH=/bin")));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--cmd", "x")));
    EXPECT_FALSE(pending.writes_history());
    // A variable that writes history is refused next to one held without it. A label that writes
    // history is still accepted.
    EXPECT_FALSE(pending.add(BuildahCommand::config("c", {{"--env", "A=1"}}, true)));
    EXPECT_TRUE(pending.add(BuildahCommand::config("c", {{"--label", "a=1"}}, true)));
}

// A run sees what is held without it being configured: buildah run takes the settings it
// reads as options of its own, and its --env values as they are.
TEST(PendingConfig, ARunIsGivenTheEnvironmentWorkingDirectoryAndUserHeld) {
    PendingConfig pending;
    // add_workdir records a directory that must exist. The matching --workingdir is added
    // separately, on the next line.
    pending.add_workdir("/app");
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--workingdir", "/app")));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", {{"--env", "A=$$x$$$$y"}}, true)));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--label", "a=1")));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--user", "nobody")));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--workingdir", "/srv")));
    EXPECT_TRUE(pending.writes_history());
    // --label is left out. Each "$$" in the env value becomes "$", so "A=$$x$$$$y" gives
    // "A=$x$$y".
    EXPECT_EQ(pending.run_options(), (Args{"--workingdir", "/app", "--env", "A=$x$$y", "--user",
                                           "nobody", "--workingdir", "/srv"}));
    std::vector<Args> directories;
    for (BuildahCommand& command : pending.take_directories("c", "/scratch/empty")) {
        directories.push_back(std::move(command.args));
    }
    // The directory is created by copying the empty directory to /app.
    EXPECT_EQ(directories, (std::vector<Args>{{"copy", "--quiet", "--contextdir", "/scratch/empty",
                                               "c", "/scratch/empty", "/app"}}));
    // The settings are still held, the directories are not.
    const std::vector<Args> rest = taken(pending);
    // What remains is a single config call, because the directory copies were already handed out.
    ASSERT_EQ(rest.size(), 1U);
    EXPECT_EQ(rest[0][0], "config");
}

TEST(PendingConfig, WorkingDirectoriesComeFirstEachOnceAndParentsWithTheirChildren) {
    PendingConfig pending;
    // "/srv" appears twice, "/app" is the parent of "/app/src", and "/application" only shares a
    // prefix with "/app". The expected result copies /srv once and /app/src in place of /app, and
    // keeps /application.
    for (const char* directory : {"/app", "/srv", "/app/src", "/srv", "/application"}) {
        pending.add_workdir(directory);
    }
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--workingdir", "/application")));
    const auto copy = [](const std::string& directory) {
        return Args{"copy", "--quiet",        "--contextdir", "/scratch/empty",
                    "c",    "/scratch/empty", directory};
    };
    EXPECT_EQ(taken(pending), (std::vector<Args>{copy("/srv"),
                                                 copy("/app/src"),
                                                 copy("/application"),
                                                 {"config", "--workingdir", "/application", "c"}}));
}

TEST(PendingConfig, AWorkingDirectoryACopyMakesNeedsNoCopyOfItsOwn) {
    PendingConfig pending;
    for (const char* directory : {"/app", "/srv", "/srv/data"}) {
        pending.add_workdir(directory);
    }
    // /app/src made by a copy covers its parent /app, and /srv covers itself. /srv/data is still
    // left to copy.
    pending.made_by_copy("/app/src");
    pending.made_by_copy("/srv");
    EXPECT_EQ(taken(pending),
              (std::vector<Args>{{"copy", "--quiet", "--contextdir", "/scratch/empty", "c",
                                  "/scratch/empty", "/srv/data"}}));
}

}  // namespace
}  // namespace kelvo::builder
