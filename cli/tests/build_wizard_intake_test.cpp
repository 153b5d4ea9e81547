// Taking in a build's events: in order, without blocking, up to the event that ends the build.

#include <gtest/gtest.h>

#include "build_wizard_fixture.hpp"

namespace kelvo::cli {
namespace {

using namespace testing;
using builder::BuildComplete;
using builder::BuildFailed;
using builder::InstructionComplete;
using builder::InstructionStarted;
using builder::Output;
using builder::StageStarted;
using builder::tui::InstructionStatus;

// Every test starts with a build already started, with the wizard at Build and the sending end
// recorded.
class BuildWizardIntake : public WizardTest {
  protected:
    void SetUp() override { start_build(); }
};

TEST_F(BuildWizardIntake, TakesWhatIsWaitingAndKeepsFollowingALiveBuild) {
    // Nothing has been sent yet, so the intake returns at once and the wizard stays at Build.
    wizard_.intake_events();
    EXPECT_EQ(wizard_.step, BuildStep::Build);

    send(StageStarted{.index = 0, .name = "app", .base_image = "alpine"});
    send(
        InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "Workdir(\"/app\")"});
    // Taking events in between sends shows the intake can be repeated while the build is live,
    // picking up where it stopped.
    wizard_.intake_events();
    send(InstructionComplete{.stage = 0, .index = 0});
    send(Output{.line = "out", .is_stderr = true});
    wizard_.intake_events();

    EXPECT_EQ(wizard_.step, BuildStep::Build);
    // The receiving end is kept as long as the build has not ended.
    ASSERT_TRUE(wizard_.events);
    const auto& progress = *wizard_.progress;
    ASSERT_EQ(progress.stages.size(), 1u);
    EXPECT_EQ(progress.stages[0].name, "app");
    ASSERT_EQ(progress.stages[0].instructions.size(), 1u);
    EXPECT_EQ(progress.stages[0].instructions[0].status, InstructionStatus::Complete);
    ASSERT_EQ(progress.output.size(), 1u);
    EXPECT_TRUE(progress.output[0].is_stderr);
    // A live build has neither an error nor an image id.
    EXPECT_FALSE(wizard_.error || wizard_.image_id);
}

TEST_F(BuildWizardIntake, ASenderGoneWithoutClosingEventIsALostBuild) {
    send(StageStarted{.index = 0, .name = std::nullopt, .base_image = "scratch"});
    send(Output{.line = "last words"});
    // The sender is gone with no BuildComplete or BuildFailed, so the intake treats the build as
    // lost and gives it its own error text.
    drop_sender();
    wizard_.intake_events();

    EXPECT_EQ(wizard_.step, BuildStep::Done);
    EXPECT_EQ(wizard_.error, "Build ended unexpectedly");
    EXPECT_EQ(wizard_.progress->error, "Build ended unexpectedly");
    EXPECT_TRUE(wizard_.progress->complete);
    // Everything sent before the end was taken in first.
    EXPECT_EQ(wizard_.progress->output.size(), 1u);
    EXPECT_EQ(wizard_.progress->stages.size(), 1u);
}

TEST_F(BuildWizardIntake, StopsAtBuildCompleteAndNeverReadsWhatFollows) {
    send(Output{.line = "before"});
    send(BuildComplete{.image_id = "sha256:abc"});
    send(Output{.line = "after"});
    send(BuildFailed{.error = "late\n"});
    wizard_.intake_events();
    // The second intake reads nothing more. The build ended at BuildComplete, so "after" and the
    // late failure stay unread.
    wizard_.intake_events();

    EXPECT_EQ(wizard_.step, BuildStep::Done);
    EXPECT_EQ(wizard_.image_id, "sha256:abc");
    EXPECT_FALSE(wizard_.error);
    EXPECT_EQ(wizard_.progress->image_id, "sha256:abc");
    ASSERT_EQ(wizard_.progress->output.size(), 1u);
    EXPECT_EQ(wizard_.progress->output[0].text, "before");
    EXPECT_TRUE(wizard_.progress->complete);
}

TEST_F(BuildWizardIntake, BuildFailedEndsWithItsText) {
    send(BuildFailed{.error = "sh: nope: not found\n"});
    send(BuildComplete{.image_id = "never"});
    // The BuildComplete after BuildFailed is never read, and neither is the dropped sender. The
    // failure text is kept as sent, trailing newline included.
    drop_sender();
    wizard_.intake_events();
    wizard_.intake_events();

    EXPECT_EQ(wizard_.step, BuildStep::Done);
    EXPECT_EQ(wizard_.error, "sh: nope: not found\n");
    EXPECT_FALSE(wizard_.image_id);
    EXPECT_EQ(wizard_.progress->error, "sh: nope: not found\n");
}

}  // namespace
}  // namespace kelvo::cli
