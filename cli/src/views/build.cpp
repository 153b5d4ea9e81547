/*
 * Drives the build wizard through its steps, Source, Configure, Review, Build and Done; handle_key
 * passes each key to the handler of the current step. On Configure, keys edit a text buffer that
 * commit_input stores into the setting of the selected row. start_build opens an event channel and
 * keeps the receiver in events. It hands the sender and the settings to the injected starter,
 * whose returned stop handle cancel_build uses. Build and Done scroll the output and the error
 * text within limits taken from the row counts the wizard keeps.
 */
#include "views/build.hpp"

#include <algorithm>
#include <utility>

#include "kelvo/platform/channel.hpp"
#include "kelvo/platform/log.hpp"
#include "kelvo/platform/utf8.hpp"
#include "keys.hpp"
#include "views/build_log.hpp"

namespace kelvo::cli {
namespace {

using termui::KeyCode;

bool is_control(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

// Drops the last character of UTF-8 `text`, all its bytes.
void pop_character(std::string& text) {
    // Continuation bytes have the form 10xxxxxx and go first, then the lead byte: "é" (C3 A9)
    // loses A9, then C3. Empty text is left as it is.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back();
    }
    if (!text.empty()) {
        text.pop_back();
    }
}

}  // namespace

// picker is built from the member context, already moved in, which holds only while context is
// declared before picker.
BuildWizard::BuildWizard(std::filesystem::path context_dir, BuildStarter start_build)
    : context(std::move(context_dir)), picker(context), start_build_(std::move(start_build)) {}

ViewAction BuildWizard::handle_key(const termui::KeyEvent& key) {
    switch (step) {
        case BuildStep::Source:
            return handle_source_key(key);
        case BuildStep::Configure:
            return handle_configure_key(key);
        case BuildStep::Review:
            return handle_review_key(key);
        case BuildStep::Build:
            return handle_build_key(key);
        case BuildStep::Done:
            return handle_done_key(key);
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_source_key(const termui::KeyEvent& key) {
    if (key.code == KeyCode::Esc) {
        return ViewAction::BackToMenu;
    }
    // The picker returns a file only when one is chosen; until then the wizard stays on Source.
    if (auto chosen = picker.handle_key(key)) {
        source_file = std::move(*chosen);
        step = BuildStep::Configure;
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_configure_key(const termui::KeyEvent& key) {
    switch (key.code) {
        case KeyCode::Char:
            // A control character belongs in no tag, argument or format, and a NUL would cut
            // the value short on buildah's command line.
            if (!is_control(key.ch)) {
                platform::append_utf8(input, key.ch);
            }
            break;
        case KeyCode::Backspace:
            pop_character(input);
            break;
        // Every way off a row stores the typed text first, so moving or pressing Enter keeps what
        // was typed, while Esc leaves without storing it.
        case KeyCode::Enter:
            commit_input();
            step = BuildStep::Review;
            break;
        case KeyCode::Down:
        case KeyCode::Tab:
            commit_input();
            // Wraps round the six rows: from the last row, Down goes to the first.
            field = (field + 1) % configure_row_count;
            break;
        case KeyCode::Up:
        case KeyCode::BackTab:
            commit_input();
            // Adding the count before subtracting keeps the unsigned value from wrapping: from row
            // 0 this gives (0 + 6 - 1) % 6 = 5.
            field = (field + configure_row_count - 1) % configure_row_count;
            break;
        case KeyCode::Esc:
            return ViewAction::BackToMenu;
        default:
            break;
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_review_key(const termui::KeyEvent& key) {
    if (key.code == KeyCode::Enter) {
        start_build();
    } else if (key.code == KeyCode::Esc) {
        step = BuildStep::Configure;
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_build_key(const termui::KeyEvent& key) {
    // Cancelling only asks the build to stop; the step stays Build until its events end it.
    if (key.code == KeyCode::Esc || is_char(key, U'q')) {
        cancel_build();
        return ViewAction::Stay;
    }
    if (!progress) {
        return ViewAction::Stay;
    }
    std::size_t& scroll = progress->scroll;
    // Scrolling down stops where the model starts following the tail again.
    const std::size_t count = progress->output.size();
    // The greatest scroll is the row count less followed_rows: with 50 rows and a followed_rows of
    // 20 it is 30. It is 0 while the output is no longer than followed_rows.
    const std::size_t last =
        count > builder::tui::followed_rows ? count - builder::tui::followed_rows : 0;
    if (is_up(key)) {
        scroll -= std::min<std::size_t>(scroll, 1);
    } else if (is_down(key)) {
        scroll = scroll < last ? scroll + 1 : scroll;
    } else if (key.code == KeyCode::PageUp) {
        scroll -= std::min(scroll, page_rows());
    } else if (key.code == KeyCode::PageDown) {
        // With a page of 10, a scroll of 25 and a last of 30, PageDown stops at 30; a scroll
        // already past last is left where it is.
        scroll = scroll < last ? std::min(scroll + page_rows(), last) : scroll;
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_done_key(const termui::KeyEvent& key) {
    if (key.code == KeyCode::Enter) {
        // Enter starts over: a wizard built from the same context and starter replaces this one,
        // so every other field goes back to its constructor value.
        BuildWizard fresh(context, start_build_);
        *this = std::move(fresh);
        return ViewAction::Stay;
    }
    if (key.code == KeyCode::Esc || is_char(key, U'q')) {
        return ViewAction::BackToMenu;
    }
    // The window may have grown since the last move, leaving the scroll past its end.
    const std::size_t last = last_error_scroll();
    error_scroll = std::min(error_scroll, last);
    // At least one, so paging moves even when no error rows were shown.
    const std::size_t page = std::max<std::size_t>(error_rows_shown_, 1);
    if (is_up(key)) {
        error_scroll -= std::min<std::size_t>(error_scroll, 1);
    } else if (is_down(key)) {
        error_scroll = std::min(error_scroll + 1, last);
    } else if (key.code == KeyCode::PageUp) {
        error_scroll -= std::min(error_scroll, page);
    } else if (key.code == KeyCode::PageDown) {
        error_scroll = std::min(error_scroll + page, last);
    }
    return ViewAction::Stay;
}

std::size_t BuildWizard::page_rows() const {
    return std::max<std::size_t>(output_rows_, 1);
}

std::size_t BuildWizard::last_error_scroll() const {
    // The rows that do not fit: 30 error rows with 12 shown give 18, and fewer rows than are shown
    // give 0.
    return error_rows_ - std::min(error_rows_, error_rows_shown_);
}

void BuildWizard::start_build() {
    // events, progress and step are set before the starter runs, so the next intake_events finds
    // the receiver and a fresh progress model.
    auto [sender, receiver] = platform::make_channel<builder::BuildEvent>();
    events = std::move(receiver);
    progress.emplace();
    step = BuildStep::Build;
    stop = start_build_(BuildSettings{.context = context,
                                      .source_file = source_file,
                                      .tags = tags,
                                      .build_args = build_args,
                                      .target = target,
                                      .format = format},
                        std::move(sender));
}

void BuildWizard::cancel_build() {
    // request_stop is called only during the Build step, and the line is logged only when it
    // reports true.
    if (step == BuildStep::Build && stop.request_stop()) {
        platform::log::debug(build_log_target, "Cancelling the build");
    }
}

bool BuildWizard::cancelling() const {
    return step == BuildStep::Build && stop.stop_requested();
}

}  // namespace kelvo::cli
