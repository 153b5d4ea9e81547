// The Done step after a failure: the whole error, wrapped inside the box and scrolled with the
// keys the footer names when it does not fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "build_wizard_fixture.hpp"
#include "kelvo/builder/error.hpp"
#include "screen_rows.hpp"

namespace kelvo::cli {
namespace {

using namespace testing;
using builder::BuildError;

// These are the footer hints when the error fits and when it has to scroll. The scroll hint only
// adds "↑/↓: scroll" in front.
constexpr std::string_view kHint = "o: output | s: save | r: rebuild | Enter: new | q: menu";
constexpr std::string_view kScrollHint =
    "↑/↓: scroll | o: output | s: save | r: rebuild | Enter: new | q: menu";

// All whitespace is removed so that two texts compare equal however wrapping broke them into rows.
// The cast to unsigned char keeps `std::isspace` defined for bytes above 127.
std::string without_blanks(std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
}

class BuildWizardFailure : public WizardTest {
  protected:
    // This fails the build with the given text. It starts a build, sends BuildFailed and takes the
    // event in, which must reach Done.
    void fail_with(const std::string& error) {
        start_build();
        send(builder::BuildFailed{.error = error});
        wizard_.intake_events();
        ASSERT_EQ(wizard_.step, BuildStep::Done);
    }

    // Each draw renders into a new buffer of the given size, so nothing from an earlier frame is
    // left behind.
    void draw(std::uint16_t width, std::uint16_t height) {
        buffer_ = termui::Buffer(termui::Rect{0, 0, width, height});
        wizard_.render(buffer_.area(), buffer_);
    }

    // The row of the box's bottom border.
    std::uint16_t bottom_row() const {
        // The search starts at row 4 in column 1 and takes the first "└" found. If there is none,
        // it records a failure and returns 0, which makes `error_rows` read no rows.
        for (std::uint16_t y = 4; y < buffer_.area().height; ++y) {
            if (screen_text(buffer_, 1, y, 1) == "└") {
                return y;
            }
        }
        ADD_FAILURE() << "no bottom border";
        return 0;
    }

    // The error's rows on screen, inside the box: from under the heading to the bottom.
    std::vector<std::string> error_rows() const {
        std::vector<std::string> rows;
        // The error area starts at column 2 and is 4 columns narrower than the buffer. Its rows
        // run from row 6 down to just above the bottom border.
        const auto width = static_cast<std::uint16_t>(buffer_.area().width - 4);
        for (std::uint16_t y = 6; y < bottom_row(); ++y) {
            std::string row = screen_text(buffer_, 2, y, width);
            // On an all-blank row, `find_last_not_of` returns npos. npos + 1 wraps to 0, so the
            // row is erased to "".
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        // Blank rows under the last line of the error are dropped, so the result holds only the
        // error's own rows.
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        return rows;
    }

    // Every row of the error, read by scrolling down with the arrow key to its end.
    std::vector<std::string> whole_error(std::uint16_t width, std::uint16_t height) {
        // The first screen gives the rows already showing. Each Down that changes `error_scroll`
        // then brings exactly one new row, the last one, into view. When Down no longer moves the
        // scroll, the end has been reached.
        draw(width, height);
        std::vector<std::string> rows = error_rows();
        for (;;) {
            const std::size_t scroll = wizard_.error_scroll;
            press(kDown);
            if (wizard_.error_scroll == scroll) {
                return rows;
            }
            draw(width, height);
            rows.push_back(error_rows().back());
        }
    }

    // The key hint, without the blanks that centre it.
    std::string hint() const {
        // The hint sits on the second-last row, one column in from each side.
        const auto width = static_cast<std::uint16_t>(buffer_.area().width - 2);
        std::string row = screen_text(buffer_, 1, buffer_.area().height - 2, width);
        row.erase(row.find_last_not_of(' ') + 1);
        // For an all-blank row, `find_first_not_of` returns npos, and `std::min` turns that into
        // `row.size()` so `substr` yields "" instead of throwing.
        return row.substr(std::min(row.find_first_not_of(' '), row.size()));
    }

    // 23 columns is exactly the length of "Build failed after 0.0s".
    std::string heading() const { return screen_text(buffer_, 2, 4, 23); }

    termui::Buffer buffer_;
};

TEST_F(BuildWizardFailure, ALongLineWrapsInsideTheBox) {
    fail_with(
        "Buildah execution failed: buildah run --isolation chroot kelvo-stage-0 -- "
        "/bin/sh -c 'make all && make install' (exit code 2): make: *** No rule to make "
        "target 'all'.");
    // At width 60 the error area is 56 columns. The first row, "Buildah execution failed: buildah
    // run --isolation chroot", is exactly 56 characters, so wrapping breaks only at blanks and
    // keeps whole words.
    draw(60, 24);
    EXPECT_EQ(error_rows(), (std::vector<std::string>{
                                "Buildah execution failed: buildah run --isolation chroot",
                                "kelvo-stage-0 -- /bin/sh -c 'make all && make install'",
                                "(exit code 2): make: *** No rule to make target 'all'.",
                            }));
    // It fits: nothing scrolls and the footer offers no scrolling.
    EXPECT_EQ(hint(), kHint);
    // Down, PageDown and j each leave `error_scroll` at 0, because the error already fits.
    for (const auto& key : {kDown, kPageDown, ch(U'j')}) {
        press(key);
        EXPECT_EQ(wizard_.error_scroll, 0u);
    }
}

TEST_F(BuildWizardFailure, AnErrorThatDoesNotFitScrolls) {
    std::string error;
    for (int i = 1; i <= 30; ++i) {
        error += fmt::format("line {:02}\n", i);
    }
    fail_with(error);
    // 15 rows show at 80×24, between the heading and the bottom of the box.
    const auto first_shown = [&](const termui::KeyEvent& key) {
        press(key);
        draw(80, 24);
        EXPECT_EQ(heading(), "Build failed after 0.0s");
        EXPECT_EQ(bottom_row(), 21);
        const auto rows = error_rows();
        EXPECT_EQ(rows.size(), 15u);
        return rows.front();
    };
    draw(80, 24);
    EXPECT_EQ(hint(), kScrollHint);
    EXPECT_EQ(error_rows().front(), "line 01");
    EXPECT_EQ(first_shown(kDown), "line 02");
    EXPECT_EQ(first_shown(ch(U'j')), "line 03");
    EXPECT_EQ(first_shown(kPageDown), "line 16");  // the last row at the bottom
    EXPECT_EQ(error_rows().back(), "line 30");
    EXPECT_EQ(first_shown(kPageDown), "line 16");
    EXPECT_EQ(first_shown(kDown), "line 16");
    EXPECT_EQ(first_shown(kUp), "line 15");
    EXPECT_EQ(first_shown(ch(U'k')), "line 14");
    EXPECT_EQ(first_shown(kPageUp), "line 01");
    EXPECT_EQ(first_shown(kUp), "line 01");

    // Grown until it fits, it shows from the top with no scrolling offered, and the scroll
    // left behind counts from there.
    first_shown(kPageDown);
    // Two PageDowns leave the scroll at its end, 15.
    first_shown(kPageDown);
    // At 80×60 all 30 lines fit, so they show from the top.
    draw(80, 60);
    EXPECT_EQ(error_rows().size(), 30u);
    EXPECT_EQ(error_rows().front(), "line 01");
    EXPECT_EQ(hint(), kHint);
    press(kUp);
    draw(80, 24);
    EXPECT_EQ(error_rows().front(), "line 01");
}

// Each kind of failure, as the builder words it, reaches the Done step whole.
TEST_F(BuildWizardFailure, EveryKindOfFailureShowsWhole) {
    // Each failure is built as the builder's error value, and its `message()` is the text the
    // build sends.
    const struct {
        const char* kind;
        BuildError error;
    } failures[] = {
        {"parse error", BuildError::DockerfileParse{.line = 7,
                                                    .message = "unknown instruction: "
                                                               "FORM"}},
        {"unknown stage", BuildError::StageNotFound{.name = "builder"}},
        {"failed RUN",
         BuildError::BuildahExecution{
             .command = "buildah run --isolation chroot --env A=1 kelvo-stage-0-3f9a2c -- "
                        "/bin/sh -c 'make all && make install'",
             .exit_code = 2,
             .stderr_text = "make: *** No rule to make target 'all'.  Stop.\n\tmake: *** "
                            "[Makefile:3: install] Error 2\n"}},
        {"RUN ended by a signal",
         BuildError::BuildahExecution{.command = "buildah run kelvo-stage-0 -- sleep 30",
                                      .exit_code = -1}},
        {"commit",
         BuildError::BuildahExecution{
             .command = "buildah commit --format oci kelvo-stage-0-3f9a2c localhost/app:1",
             .exit_code = 125,
             .stderr_text = "Error: committing container: writing blob: no space left on "
                            "device\n"}},
        {"tag", BuildError::BuildahExecution{.command = "buildah tag sha256:0123 'web app:1'",
                                             .exit_code = 125,
                                             .stderr_text = "Error: invalid reference format\n"}},
        {"push", BuildError::RegistryError{.message = "pushing localhost:5000/app:1: dial tcp "
                                                      "127.0.0.1:5000: connection refused"}},
        {"nested build", BuildError::CircularDependency{.stages = {"app", "deps", "app"}}},
        {"a word wider than the box",
         BuildError::FileIgnored{.path = "/src/" + std::string(150, 'x') + "/main.go"}},
        {"missing context", BuildError::ContextRead{.path = "/src/missing",
                                                    .source = builder::IoError::with_message(
                                                        "Build context directory not found")}},
        {"no buildah", BuildError::BuildahNotFound{.message = "buildah 1.23 or newer is needed"}},
        {"cancelled", BuildError::Cancelled{}},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.kind);
        // The recorded builds and the wizard are reset for each case, so `start_build` again finds
        // exactly one sender.
        started_ = {};
        wizard_ = BuildWizard(tree_.root(), started_.starter());
        const std::string message = failure.error.message();
        fail_with(message);
        std::string shown;
        // 60×16 is small enough that the longer messages must be read by scrolling. Their rows are
        // joined in order.
        for (const auto& row : whole_error(60, 16)) {
            shown += row;
        }
        // Blanks are ignored because wrapping turns blanks into row breaks. The 150-character word
        // is split across rows with no blank at all. Every other character must still appear, in
        // order.
        EXPECT_EQ(without_blanks(shown), without_blanks(message)) << message;
        EXPECT_EQ(heading(), "Build failed after 0.0s");
    }
}

}  // namespace
}  // namespace kelvo::cli
