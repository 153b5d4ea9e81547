#include "pending_config.hpp"

#include <gtest/gtest.h>

namespace kelvo::builder {
namespace {

using buildah::BuildahCommand;
using Args = std::vector<std::string>;

std::vector<Args> taken(PendingConfig& pending) {
    std::vector<Args> args;
    for (BuildahCommand& command : pending.take("c", "/scratch/empty")) {
        args.push_back(std::move(command.args));
    }
    return args;
}

TEST(PendingConfig, ConsecutiveSettingsBecomeOneCallWithHistoryAndBuildahOptionsKept) {
    PendingConfig pending;
    EXPECT_TRUE(pending.empty());
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--label", "a=1")));
    BuildahCommand env = BuildahCommand::config("c", {{"--env", "A=$$x"}}, true);
    env.args.insert(env.args.begin(), "--log-level=fatal");
    ASSERT_TRUE(pending.add(env));
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--cmd", "[\"x\"]")));
    EXPECT_EQ(taken(pending),
              (std::vector<Args>{{"--log-level=fatal", "config", "--add-history", "--label", "a=1",
                                  "--env", "A=$$x", "--cmd", "[\"x\"]", "c"}}));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(taken(pending), std::vector<Args>{});
}

TEST(PendingConfig, ASecondHealthCheckWaitsForTheFirstToBeApplied) {
    PendingConfig pending;
    ASSERT_TRUE(pending.add(BuildahCommand::config("c", "--healthcheck", "NONE")));
    EXPECT_FALSE(pending.add(BuildahCommand::config("c", "--healthcheck", "CMD true")));
    EXPECT_TRUE(pending.add(BuildahCommand::config("c", "--user", "nobody")));
}

TEST(PendingConfig, WorkingDirectoriesComeFirstEachOnceAndParentsWithTheirChildren) {
    PendingConfig pending;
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
    pending.made_by_copy("/app/src");
    pending.made_by_copy("/srv");
    EXPECT_EQ(taken(pending),
              (std::vector<Args>{{"copy", "--quiet", "--contextdir", "/scratch/empty", "c",
                                  "/scratch/empty", "/srv/data"}}));
}

}  // namespace
}  // namespace kelvo::builder
