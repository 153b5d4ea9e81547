// Builds on background tasks: the wizard's cancel and the program's leaving reach the running
// build, and leaving waits for the build's task, never longer than it is told.

#include "build_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "build_wizard_fixture.hpp"

namespace kelvo::cli {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits, a bounded time, for `done`.
template <typename Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A build that runs until it is asked to stop, then takes a while to clean up, reports its
// end and only then lets its task end.
struct StoppableBuild {
    std::atomic<bool> cleaned_up{false};

    BuildRun run() {
        return [this](BuildSettings, builder::EventSender events, std::stop_token stop) {
            if (!eventually([&stop] { return stop.stop_requested(); })) {
                ADD_FAILURE() << "the build was never asked to stop";
            }
            std::this_thread::sleep_for(200ms);
            events.send(builder::BuildFailed{.error = "Build cancelled by user"});
            cleaned_up = true;
        };
    }
};

class BuildTasksRun : public WizardTest {
  protected:
    platform::TaskRunner tasks_;
};

TEST_F(BuildTasksRun, CancelInTheWizardStopsTheTaskWhoseEndingShows) {
    StoppableBuild build;
    BuildTasks builds(tasks_, build.run());
    wizard_ = BuildWizard(tree_.root(), builds.starter());
    choose_dockerfile();
    press_all({kEnter, kEnter});
    ASSERT_EQ(wizard_.step, BuildStep::Build);

    press(ch(U'q'));
    EXPECT_TRUE(wizard_.cancelling());
    EXPECT_TRUE(eventually([&] {
        wizard_.intake_events();
        return wizard_.step == BuildStep::Done;
    }));
    EXPECT_EQ(wizard_.error, "Build cancelled by user");
    EXPECT_TRUE(builds.stop_all(10s));
}

TEST_F(BuildTasksRun, StopAllStopsEveryBuildAndWaitsForItsTask) {
    StoppableBuild first;
    StoppableBuild second;
    BuildTasks builds(
        tasks_, [&](BuildSettings settings, builder::EventSender events, std::stop_token stop) {
            (settings.format == "first" ? first : second)
                .run()(std::move(settings), std::move(events), std::move(stop));
        });
    auto start = builds.starter();
    const auto first_stop = start(BuildSettings{.format = "first"},
                                  platform::make_channel<builder::BuildEvent>().first);
    const auto second_stop = start(BuildSettings{.format = "second"},
                                   platform::make_channel<builder::BuildEvent>().first);

    EXPECT_TRUE(builds.stop_all(10s));
    EXPECT_TRUE(first_stop.stop_requested() && second_stop.stop_requested());
    EXPECT_TRUE(first.cleaned_up && second.cleaned_up);
    // Nothing is left to wait for.
    const auto started = Clock::now();
    EXPECT_TRUE(builds.stop_all(10s));
    EXPECT_LT(Clock::now() - started, 1s);
}

TEST_F(BuildTasksRun, StopAllGivesUpOnABuildThatDoesNotEndInTime) {
    std::atomic<bool> release{false};
    BuildTasks builds(tasks_, [&release](BuildSettings, builder::EventSender, std::stop_token) {
        eventually([&release] { return release.load(); });
    });
    builds.starter()(BuildSettings{}, platform::make_channel<builder::BuildEvent>().first);

    const auto started = Clock::now();
    EXPECT_FALSE(builds.stop_all(100ms));
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 2s);
    release = true;
    EXPECT_TRUE(builds.stop_all(10s));
}

}  // namespace
}  // namespace kelvo::cli
