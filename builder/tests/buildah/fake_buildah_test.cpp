// The fake buildah that pipeline tests build against: its defaults, its scenario table and its
// call log.

#include "../support/fake_buildah.hpp"

#include <gtest/gtest.h>

#include "kelvo/builder/buildah/executor.hpp"

namespace kelvo::builder::buildah {
namespace {

using test_support::Argv;

// By default the fake reports a version and numbers the containers it creates in call order
// ("alpine" gets 1, "scratch" gets 2). commit prints 65 characters that depend only on the image
// name, not on the container or format, so retagging can be detected. rm prints nothing and exits
// with 0.
TEST(FakeBuildah, AnswersLikeBuildahByDefault) {
    test_support::FakeBuildah fake;
    const BuildahExecutor executor{.buildah_path = fake.program()};
    const auto run = [&](BuildahCommand command) {
        auto output = executor.execute(command);
        EXPECT_TRUE(output) << output.error().message();
        return output.value_or(CommandOutput{});
    };
    EXPECT_EQ(run(BuildahCommand::subcommand("--version")).stdout_text,
              "buildah version 1.33.0 (image-spec 1.1.0, runtime-spec 1.1.0)\n");
    EXPECT_EQ(run(BuildahCommand::from("alpine")).stdout_text, "fake-container-1\n");
    EXPECT_EQ(run(BuildahCommand::from("scratch")).stdout_text, "fake-container-2\n");
    const std::string id =
        run(BuildahCommand::commit("c1", "app:1", std::nullopt, false)).stdout_text;
    EXPECT_EQ(id.size(), 65U);
    EXPECT_EQ(run(BuildahCommand::commit("c2", "app:1", "oci", false)).stdout_text, id);
    EXPECT_NE(run(BuildahCommand::commit("c1", "app:2", std::nullopt, false)).stdout_text, id);
    EXPECT_EQ(run(BuildahCommand::rm("c1")), (CommandOutput{}));
}

// answer takes a pattern in which * matches any run of words, an exit code, standard output and
// standard error. The more specific run pattern is registered first and is the one that answers
// run_shell false, while other run calls fall to "run *". Standard error with backslashes, quotes
// and tabs comes back byte for byte. calls() records each full argv, including the
// --storage-driver prefix.
TEST(FakeBuildah, AnswersFromTheScenarioAndLogsEveryCall) {
    test_support::FakeBuildah fake;
    fake.answer("run * -- /bin/sh -c false", 1, "step\n", "boom\n\\ \"q\"\ttab\n");
    fake.answer("run *", 0, "ok\n");
    fake.answer("push *", 125, "", "denied");
    const BuildahExecutor executor{.buildah_path = fake.program(), .storage_driver = "vfs"};

    auto failed = executor.execute(BuildahCommand::run_shell("c1", "false"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, (CommandOutput{.stdout_text = "step\n",
                                      .stderr_text = "boom\n\\ \"q\"\ttab\n",
                                      .exit_code = 1}));
    EXPECT_EQ(executor.execute(BuildahCommand::run_exec("c1", {"true"}))->stdout_text, "ok\n");
    EXPECT_EQ(executor.execute(BuildahCommand::push("app:1"))->exit_code, 125);

    // A command full of quotes, backslashes, a newline, a tab and a control byte checks that the
    // call log stores arguments exactly.
    const BuildahCommand odd = BuildahCommand::run_shell("c1", "printf 'a \"b\"\\\\\n\t\x01'");
    ASSERT_TRUE(executor.execute(odd));
    EXPECT_EQ(fake.calls(),
              (std::vector<Argv>{
                  {"--storage-driver", "vfs", "run", "c1", "--", "/bin/sh", "-c", "false"},
                  {"--storage-driver", "vfs", "run", "c1", "--", "true"},
                  {"--storage-driver", "vfs", "push", "app:1"},
                  {"--storage-driver", "vfs", "run", "c1", "--", "/bin/sh", "-c",
                   "printf 'a \"b\"\\\\\n\t\x01'"},
              }));
}

}  // namespace
}  // namespace kelvo::builder::buildah
