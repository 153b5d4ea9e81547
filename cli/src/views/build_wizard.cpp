// The wizard's steps: the keys of each, the Configure rows and what typing on them stores, and
// taking in the events of the build being followed.

#include "views/build_wizard.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <type_traits>
#include <utility>
#include <variant>

#include "kelvo/platform/channel.hpp"
#include "kelvo/platform/log.hpp"
#include "kelvo/platform/utf8.hpp"
#include "keys.hpp"
#include "views/build_checks.hpp"

namespace kelvo::cli {
namespace {

using termui::KeyCode;

// True for the C0 controls below 0x20 and for DEL with the C1 range, 0x7F to 0x9F; every code
// point above 0x9F counts as printable.
bool is_control(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

// Drops the last character of UTF-8 `text`, all its bytes.
void pop_character(std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so they go first and the byte left behind
    // is the lead byte, which the second pop removes. For "é", stored as C3 A9, the loop pops A9
    // and the check after it pops C3.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back();
    }
    if (!text.empty()) {
        text.pop_back();
    }
}

}  // namespace

// `picker` is built from `context`, which is already set here because `context` is declared before
// `picker` in the class.
BuildWizard::BuildWizard(std::filesystem::path context_dir, BuildStarter start_build)
    : context(std::move(context_dir)),
      picker(context, FilePickerOptions{.start_on_build_file = true}),
      start_build_(std::move(start_build)) {}

BuildWizard BuildWizard::for_template(std::filesystem::path context, builder::Runtime runtime,
                                      BuildStarter start_build) {
    // `context` is copied into the constructor so that it can still be moved into `choose_source`,
    // which sets the step to Configure.
    BuildWizard wizard(context, std::move(start_build));
    wizard.choose_source(std::move(context), std::nullopt, runtime);
    return wizard;
}

void BuildWizard::choose_source(std::filesystem::path dir,
                                std::optional<std::filesystem::path> file,
                                std::optional<builder::Runtime> template_runtime) {
    context = std::move(dir);
    source_file = std::move(file);
    runtime = template_runtime;
    // The stages are read again whenever the source changes, so a target typed earlier is checked
    // against the new source; tags and the other settings stay as they were.
    source_stages = cli::source_stages(context, source_file, runtime);
    step = BuildStep::Configure;
}

std::optional<builder::Runtime> BuildWizard::suggested_template() const {
    const auto& entries = picker.entries();
    const auto has_file = [&](std::string_view name) {
        return std::ranges::any_of(
            entries, [&](const FileEntry& entry) { return !entry.is_dir && entry.name == name; });
    };
    // Any of these build files in the listing rules out a template. Only files count, so a
    // directory with one of these names does not.
    if (has_file("KImagefile") || has_file("Dockerfile") || has_file("Containerfile")) {
        return std::nullopt;
    }
    // The first runtime in `list_runtimes` order with any of its detect files present is the one
    // suggested.
    for (const builder::RuntimeInfo& info : builder::list_runtimes()) {
        if (std::ranges::any_of(info.detect_files, has_file)) {
            return info.runtime;
        }
    }
    return std::nullopt;
}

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
    // Reached only for a step value outside the enum.
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_source_key(const termui::KeyEvent& key) {
    if (key.code == KeyCode::Esc) {
        return ViewAction::BackToMenu;
    }
    // The empty path a relative walk up can reach names no directory to build.
    if (is_char(key, U'd') && !picker.current_dir().empty()) {
        // 'd' takes the listed directory as the context, with no file and no template.
        choose_source(picker.current_dir(), std::nullopt, std::nullopt);
    } else if (const auto suggested = suggested_template(); is_char(key, U't') && suggested) {
        choose_source(picker.current_dir(), std::nullopt, suggested);
    } else if (auto chosen = picker.handle_key(key)) {
        // A file chosen in the picker keeps the wizard's current `context` rather than the
        // picker's directory.
        choose_source(context, std::move(*chosen), std::nullopt);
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
        case KeyCode::Enter:
            // Every way off a row commits the typed text first, so nothing typed is lost by
            // moving. Enter then goes to Review even when `commit_input` dropped the text, as it
            // does for a build argument without '='.
            commit_input();
            step = BuildStep::Review;
            break;
        case KeyCode::Down:
        case KeyCode::Tab:
            commit_input();
            // Wraps around: Tab on row 5 (Context) gives (5 + 1) % 6 = 0 (Source).
            field = (field + 1) % kConfigureRowCount;
            break;
        case KeyCode::Up:
        case KeyCode::BackTab:
            commit_input();
            // Adding the row count before subtracting keeps the unsigned index from going below
            // zero: Up on row 0 gives (0 + 6 - 1) % 6 = 5.
            field = (field + kConfigureRowCount - 1) % kConfigureRowCount;
            break;
        case KeyCode::Esc:
            return ViewAction::BackToMenu;
        default:
            break;
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_review_key(const termui::KeyEvent& key) {
    // Enter is ignored while any problem stands. Once the problems are gone, `start_build` moves
    // the wizard to the Build step.
    if (key.code == KeyCode::Enter && problems().empty()) {
        start_build();
    } else if (is_char(key, U'p')) {
        // Turning push on with no tags adds a problem, which then keeps Enter from starting the
        // build.
        push = !push;
    } else if (is_char(key, U'c')) {
        cache = !cache;
    } else if (key.code == KeyCode::Esc) {
        step = BuildStep::Configure;
    }
    return ViewAction::Stay;
}

ViewAction BuildWizard::handle_build_key(const termui::KeyEvent& key) {
    if (key.code == KeyCode::Esc || is_char(key, U'q')) {
        // Only asks for a stop; the step stays Build until `intake_events` sees the closing event
        // or the lost channel.
        cancel_build();
        return ViewAction::Stay;
    }
    if ((is_char(key, U'[') || is_char(key, U']')) && progress) {
        // ']' passes true and '[' false.
        progress->choose_stage(is_char(key, U']'));
        return ViewAction::Stay;
    }
    scroll_output(key);
    return ViewAction::Stay;
}

bool BuildWizard::scroll_output(const termui::KeyEvent& key) {
    using builder::tui::ScrollMove;
    std::optional<ScrollMove> move;
    if (is_up(key)) {
        move = ScrollMove::LineUp;
    } else if (is_down(key)) {
        move = ScrollMove::LineDown;
    } else if (key.code == KeyCode::PageUp) {
        move = ScrollMove::PageUp;
    } else if (key.code == KeyCode::PageDown) {
        move = ScrollMove::PageDown;
    } else if (key.code == KeyCode::Home || is_char(key, U'g')) {
        move = ScrollMove::Top;
    } else if (key.code == KeyCode::End || is_char(key, U'G')) {
        move = ScrollMove::Bottom;
    }
    if (!move || !progress) {
        return false;
    }
    // The page size is the number of output rows in the last frame drawn, which is 0 before the
    // Build step has been drawn.
    progress->scroll.move(*move, progress->output.size(), output_rows_);
    return true;
}

void BuildWizard::handle_mouse(const termui::MouseEvent& mouse) {
    // The output shows during the build and, on the Done step, only while `showing_output` is set.
    const bool output_shown =
        step == BuildStep::Build || (step == BuildStep::Done && showing_output);
    if (!output_shown || !progress) {
        return;
    }
    // Three lines a notch, as terminals scroll their own history.
    constexpr int kWheelLines = 3;
    using builder::tui::ScrollMove;
    std::optional<ScrollMove> move;
    if (mouse.kind == termui::MouseEventKind::ScrollUp) {
        move = ScrollMove::LineUp;
    } else if (mouse.kind == termui::MouseEventKind::ScrollDown) {
        move = ScrollMove::LineDown;
    }
    // For any other mouse event `move` stays empty and the loop does not run.
    for (int i = 0; move && i < kWheelLines; ++i) {
        progress->scroll.move(*move, progress->output.size(), output_rows_);
    }
}

bool BuildWizard::takes_text() const {
    if (step != BuildStep::Configure) {
        return false;
    }
    const auto row = static_cast<ConfigureRow>(field);
    // The Source and Context rows store no typed text, so keys on them are not treated as text.
    return row != ConfigureRow::Source && row != ConfigureRow::Context;
}

ViewAction BuildWizard::handle_done_key(const termui::KeyEvent& key) {
    if (showing_output) {
        // While the whole output is shown, q and Esc only return to the summary; they do not leave
        // for the menu.
        if (key.code == KeyCode::Esc || is_char(key, U'o') || is_char(key, U'q')) {
            showing_output = false;
        } else {
            scroll_output(key);
        }
        return ViewAction::Stay;
    }
    if (key.code == KeyCode::Enter) {
        // Enter starts over with a new wizard for the same context and starter, so every setting
        // and result goes with the old one, including its event receiver.
        BuildWizard fresh(context, start_build_);
        *this = std::move(fresh);
        return ViewAction::Stay;
    }
    if (key.code == KeyCode::Esc || is_char(key, U'q')) {
        return ViewAction::BackToMenu;
    }
    if (is_char(key, U'o') && progress) {
        showing_output = true;
        return ViewAction::Stay;
    }
    if (is_char(key, U's') && progress) {
        save_output();
        return ViewAction::Stay;
    }
    // 'r' builds again with the kept settings without checking `problems()` first.
    if (is_char(key, U'r')) {
        start_build();
        return ViewAction::Stay;
    }
    // The window may have grown since the last move, leaving the scroll past its end.
    const std::size_t last = last_error_scroll();
    // Brings the scroll back within range before moving it, so Up from a stale position does not
    // have to use up the excess first.
    error_scroll = std::min(error_scroll, last);
    // At least 1 so that PgUp and PgDn still move when no rows showed. For 10 rows with 4 shown,
    // the last scroll is 6, so PgDn from 5 gives min(5 + 4, 6) = 6.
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

std::size_t BuildWizard::last_error_scroll() const {
    // The rows that do not fit, never below zero: 10 rows with 4 shown give 6, and 3 rows with 4
    // shown give 0.
    return error_rows_ - std::min(error_rows_, error_rows_shown_);
}

void BuildWizard::save_output() {
    // The file name carries the local date and time to the second, and the file is written inside
    // the build context.
    const std::filesystem::path file =
        context /
        fmt::format(
            "kelvo-build-{:%Y%m%d-%H%M%S}.log",
            fmt::localtime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())));
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    // `progress` is dereferenced without a check; `handle_done_key` calls this only when it is
    // set.
    for (std::size_t index = 0; index < progress->output.size(); ++index) {
        out << progress->output[index].text << '\n';
    }
    if (error) {
        out << "Build failed: " << *error << '\n';
    } else if (image_id) {
        out << "Build complete: " << *image_id << '\n';
    }
    out.close();
    // The stream is tested after `close`, so a failure to open, write or close the file all give
    // the "Cannot save" note.
    save_note = out ? "Output saved to " + platform::path_to_display(file)
                    : "Cannot save the output to " + platform::path_to_display(file);
}

void BuildWizard::start_build() {
    // A new channel for each build: replacing `events` drops the last build's receiver, so none of
    // its events are read after this.
    auto [sender, receiver] = platform::make_channel<builder::BuildEvent>();
    events = std::move(receiver);
    progress.emplace();
    step = BuildStep::Build;
    // What the last build ended with goes; its settings stay for this one.
    image_id.reset();
    images.clear();
    image_size.reset();
    error.reset();
    error_scroll = 0;
    showing_output = false;
    save_note.reset();
    // The settings are copied rather than moved, so they stay on the wizard for a later 'r'. The
    // returned stop source replaces the last build's.
    stop = start_build_(BuildSettings{.context = context,
                                      .source_file = source_file,
                                      .runtime = runtime,
                                      .tags = tags,
                                      .build_args = build_args,
                                      .target = target,
                                      .format = format,
                                      .push = push,
                                      .cache = cache},
                        std::move(sender));
}

void BuildWizard::cancel_build() {
    // `request_stop` gives false when a stop was already asked for, or when there is no stop
    // state, so the message is logged at most once for each build.
    if (step == BuildStep::Build && stop.request_stop()) {
        platform::log::debug(kBuildLogTarget, "Cancelling the build");
    }
}

bool BuildWizard::cancelling() const {
    return step == BuildStep::Build && stop.stop_requested();
}

namespace {

// In the order of the `ConfigureRow` values, which index this array.
constexpr std::array<std::string_view, kConfigureRowCount> kLabels{
    "Source", "Tags", "Build Args", "Target Stage", "Format", "Context"};

// Each pair is written as "key=value", and the pairs are joined with ", " in the map's iteration
// order.
std::string joined_build_args(const builder::StringMap& args) {
    std::vector<std::string> pairs;
    pairs.reserve(args.size());
    for (const auto& [key, value] : args) {
        pairs.push_back(key + "=" + value);
    }
    return fmt::format("{}", fmt::join(pairs, ", "));
}

}  // namespace

std::string_view configure_row_label(ConfigureRow row) {
    // `at` throws for a value outside the six rows.
    return kLabels.at(static_cast<std::size_t>(row));
}

std::string source_label(const BuildWizard& wizard) {
    if (wizard.runtime) {
        // A template takes precedence over `source_file` in the label.
        return fmt::format("{} template", builder::runtime_info(*wizard.runtime).name);
    }
    return wizard.source_file ? platform::path_to_display(*wizard.source_file)
                              : "(the context's build file)";
}

std::optional<std::string> configure_row_problem(const BuildWizard& wizard, ConfigureRow row) {
    switch (row) {
        case ConfigureRow::Tags:
            for (const std::string& tag : wizard.tags) {
                if (auto problem = tag_problem(tag)) {
                    return problem;
                }
            }
            return std::nullopt;
        case ConfigureRow::Target:
            // The target is checked only when both it and the stages are known, so a source whose
            // stages could not be read leaves any target unchecked.
            if (wizard.target && wizard.source_stages) {
                return target_problem(*wizard.target, *wizard.source_stages);
            }
            return std::nullopt;
        case ConfigureRow::Format:
            return format_problem(wizard.format);
        case ConfigureRow::Source:
        case ConfigureRow::BuildArgs:
        case ConfigureRow::Context:
            return std::nullopt;
    }
    return std::nullopt;
}

// Problems are listed in row order, with the push problem last.
std::vector<std::string> BuildWizard::problems() const {
    std::vector<std::string> found;
    for (std::size_t r = 0; r < kConfigureRowCount; ++r) {
        const auto row = static_cast<ConfigureRow>(r);
        if (auto problem = configure_row_problem(*this, row)) {
            found.push_back(fmt::format("{}: {}", configure_row_label(row), *problem));
        }
    }
    if (push && tags.empty()) {
        found.emplace_back("Push: a push needs a tag naming the registry and repository");
    }
    return found;
}

std::string configure_row_value(const BuildWizard& wizard, ConfigureRow row) {
    switch (row) {
        case ConfigureRow::Source:
            return source_label(wizard);
        case ConfigureRow::Tags:
            // While there are no tags, the row shows a prompt instead of an empty value.
            return wizard.tags.empty() ? "(none - Enter to add)"
                                       : fmt::format("{}", fmt::join(wizard.tags, ", "));
        case ConfigureRow::BuildArgs:
            return wizard.build_args.empty() ? "(none)" : joined_build_args(wizard.build_args);
        case ConfigureRow::Target:
            return wizard.target.value_or("(default)");
        case ConfigureRow::Format:
            return wizard.format;
        case ConfigureRow::Context:
            return platform::path_to_display(wizard.context);
    }
    return {};
}

void BuildWizard::commit_input() {
    // Moving off a row without typing leaves its value as it was.
    if (input.empty()) {
        // A value can be set or added to, never cleared.
        return;
    }
    switch (static_cast<ConfigureRow>(field)) {
        case ConfigureRow::Tags:
            // One tag, as typed: commas and blanks are part of it.
            tags.push_back(std::move(input));
            break;
        case ConfigureRow::BuildArgs:
            // Splits at the first '=', so "A=b=c" stores A as "b=c"; a second entry for the same
            // key replaces the first, and text without '=' is dropped.
            if (const auto equals = input.find('='); equals != std::string::npos) {
                build_args.insert_or_assign(input.substr(0, equals), input.substr(equals + 1));
            }
            break;
        case ConfigureRow::Target:
            target = std::move(input);
            break;
        case ConfigureRow::Format:
            format = std::move(input);
            break;
        case ConfigureRow::Source:
        case ConfigureRow::Context:
            break;
    }
    // The moved-from string is left in an unspecified state, so it is cleared for the next row.
    input.clear();
}

bool BuildWizard::intake_events(builder::tui::Clock::time_point now) {
    bool arrived = false;
    // The loop ends once a closing event has moved the step on. It also ends when there is no
    // receiver or no progress.
    while (step == BuildStep::Build && events && progress) {
        // All that is queued at once: a flood of output costs one lock, not one per line.
        auto received = events->try_recv_all();
        if (!received) {
            // Any other receive error ends this call, and the result says whether earlier rounds
            // brought events.
            if (received.error() == platform::RecvError::Disconnected) {
                // The build ended without a closing event (or never started).
                progress->mark_lost(now);
                // `mark_lost` sets the progress's error, which is copied here so the Done step
                // reports the loss like any other failure.
                error = progress->error;
                step = BuildStep::Done;
                return true;
            }
            return arrived;
        }
        arrived = true;
        for (builder::BuildEvent& event : *received) {
            // The wizard's own results are set before `progress` applies the same event, so both
            // agree once the step is Done.
            std::visit(
                [this](const auto& kind) {
                    using E = std::decay_t<decltype(kind)>;
                    if constexpr (std::is_same_v<E, builder::BuildComplete>) {
                        image_id = kind.image_id;
                        images = kind.images;
                        image_size = kind.size;
                        step = BuildStep::Done;
                    } else if constexpr (std::is_same_v<E, builder::BuildFailed>) {
                        error = kind.error;
                        step = BuildStep::Done;
                    }
                },
                event);
            // Every event, the closing one included, also goes to `progress`.
            progress->apply_event(std::move(event), now);
            // A closing event is the last word: nothing after it is read.
            if (step != BuildStep::Build) {
                break;
            }
        }
    }
    return arrived;
}

}  // namespace kelvo::cli
