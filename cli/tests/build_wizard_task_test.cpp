// The background build: which setter a chosen file goes to, and builds that fail before the
// builder exists, run for real on a task of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "build_tasks.hpp"
#include "build_wizard_fixture.hpp"
#include "kelvo/builder/build_file.hpp"
#include "kelvo/platform/log_sink.hpp"

namespace kelvo::cli {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(BuildTask, KImagefileNames) {
    const struct {
        const char* path;
        bool kimagefile;
    } cases[] = {
        {"ctx/KImagefile", true},      {"ctx/my.KImagefile.prod", true},
        {"ctx/Dockerfile.yaml", true}, {"ctx/build.yml", true},
        {"ctx/..yml", true},           {"KImagefile/Dockerfile", false},  // only the name counts
        {"ctx/kimagefile", false},  // exactly this capitalisation
        {"ctx/Dockerfile", false},     {"ctx/Containerfile", false},
        {"ctx/.yaml", false},  // a hidden file, not an extension
        {"ctx/build.YAML", false},     {"ctx/build.yaml.bak", false},
        {"ctx/yaml", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builder::is_kimagefile_name(c.path), c.kimagefile) << c.path;
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The builder reports its own failures; one that cannot even be created is reported here, the
// same way.
TEST(BuildTask, ABuilderThatCannotBeCreatedIsLoggedAndReportedAsFailed) {
    TempTree tree;
    const fs::path log = tree.root() / "cli.log";
    const fs::path missing = tree.root() / "missing";
    auto [sender, receiver] = platform::make_channel<builder::BuildEvent>();
    {
        auto guard = platform::log::install_file_sink(
            log, platform::log::Filter(platform::log::LevelFilter::Error));
        ASSERT_TRUE(guard) << guard.error();
        run_build(BuildSettings{.context = missing, .format = "oci"}, std::move(sender), {});
    }
    const std::string message = "Failed to read build context at '" + missing.string() +
                                "': Build context directory not found";
    auto closing = receiver.try_recv();
    ASSERT_TRUE(closing);
    const auto* failed = std::get_if<builder::BuildFailed>(&*closing);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->error, message);
    EXPECT_EQ(receiver.try_recv().error(), platform::RecvError::Disconnected);
    const std::string expected = "ERROR kelvo_cli::views::build: Build failed: " + message + "\n";
    const std::string written = read_file(log);
    EXPECT_TRUE(written.ends_with(expected)) << written;
}

// Through the real task runner: the failure reaches the Done step with its reason.
class BuildTaskRun : public WizardTest {};

TEST_F(BuildTaskRun, ABuilderThatCannotBeCreatedShowsWhy) {
    platform::TaskRunner tasks;
    BuildTasks builds(tasks);
    wizard_ = BuildWizard(tree_.root(), builds.starter());
    choose_dockerfile();
    press(kEnter);
    fs::remove_all(tree_.root());
    press(kEnter);
    ASSERT_EQ(wizard_.step, BuildStep::Build);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wizard_.step == BuildStep::Build && std::chrono::steady_clock::now() < deadline) {
        wizard_.intake_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(wizard_.step, BuildStep::Done);
    EXPECT_EQ(wizard_.error, "Failed to read build context at '" + tree_.root().string() +
                                 "': Build context directory not found");
    EXPECT_TRUE(builds.stop_all(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace kelvo::cli
