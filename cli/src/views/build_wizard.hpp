#pragma once
// The build wizard: choose a build file (or a directory, or a runtime template), set tags,
// build arguments, target stage and format, review them and choose to push, follow the build
// in the background and see how it ended, with its whole output to read again or save and the
// same build to run again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/events.hpp"
#include "kelvo/builder/templates.hpp"
#include "kelvo/builder/tui/build_progress.hpp"
#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "views/build_task.hpp"
#include "views/view_action.hpp"
#include "widgets/file_picker.hpp"
#include "widgets/wrapped_text.hpp"

namespace kelvo::cli {

enum class BuildStep { Source, Configure, Review, Build, Done };

// The rows of the Configure step, top to bottom; `BuildWizard::field` indexes them.
enum class ConfigureRow : std::size_t { Source, Tags, BuildArgs, Target, Format, Context };
inline constexpr std::size_t kConfigureRowCount = 6;

class BuildWizard {
  public:
    // At the Source step, the picker listing `context`; builds go to `start_build`.
    BuildWizard(std::filesystem::path context, BuildStarter start_build);

    // At the Configure step, building `context` with the template of `runtime`.
    static BuildWizard for_template(std::filesystem::path context, builder::Runtime runtime,
                                    BuildStarter start_build);

    // The keys of the current step; BackToMenu for Esc at Source, Configure and Done and for
    // q at Done.
    ViewAction handle_key(const termui::KeyEvent& key);

    // The mouse wheel scrolls the output wherever it shows.
    void handle_mouse(const termui::MouseEvent& mouse);

    // True while a key that prints is text for a field, so `?` is typed rather than opening
    // the help.
    [[nodiscard]] bool takes_text() const;

    // While a build is followed: asks it to stop. The Build step shows "Cancelling…" until the
    // build's closing event, which then shows on the Done step as any other ending.
    void cancel_build();
    [[nodiscard]] bool cancelling() const;

    // While a build is followed: applies every event already waiting, in order, without
    // blocking. Stops after the event that ends the build; events behind it are never read.
    // A channel whose sender is gone ends the build as lost. Events count as arriving at `now`.
    // True when anything arrived (an event, or the end of the channel).
    bool intake_events(builder::tui::Clock::time_point now = builder::tui::Clock::now());

    // At the Source step: the template the directory listed suggests, when it has no build
    // file but a template's project files.
    [[nodiscard]] std::optional<builder::Runtime> suggested_template() const;

    // Why the build cannot start as configured, one text a problem, each naming its row.
    [[nodiscard]] std::vector<std::string> problems() const;

    // The whole wizard as it stands at `now`: a box with the step indicator, the step's
    // content and its key hint.
    void render(termui::Rect area, termui::Buffer& buffer,
                builder::tui::Clock::time_point now = builder::tui::Clock::now()) const;

    BuildStep step = BuildStep::Source;
    std::filesystem::path context;  // shown, never edited
    FilePicker picker;
    // The build file chosen; with neither it nor `runtime`, the builder finds the context's.
    std::optional<std::filesystem::path> source_file;
    std::optional<builder::Runtime> runtime;
    // The stages of the source chosen, when they could be read; the target is checked
    // against them.
    std::optional<std::vector<builder::Stage>> source_stages;
    std::vector<std::string> tags;  // in the order entered
    builder::StringMap build_args;
    std::optional<std::string> target;
    std::string format = "oci";
    bool push = false;
    bool cache = true;
    std::size_t field = 0;  // selected Configure row
    std::string input;      // text typed on the selected row
    // Present while a build is being followed.
    std::optional<builder::EventReceiver> events;
    // Stops the build being followed; the build's task holds its own copy.
    std::stop_source stop{std::nostopstate};
    std::optional<builder::tui::BuildProgress> progress;
    std::optional<std::string> image_id;
    // From the build's completion: the names the image carries and its size.
    std::vector<std::string> images;
    std::optional<std::string> image_size;
    std::optional<std::string> error;
    // The first row of the wrapped error that the Done step shows.
    std::size_t error_scroll = 0;
    // The Done step shows the whole output of the build instead of its summary.
    bool showing_output = false;
    // What saving the output gave: the file written, or why not.
    std::optional<std::string> save_note;

  private:
    ViewAction handle_source_key(const termui::KeyEvent& key);
    ViewAction handle_configure_key(const termui::KeyEvent& key);
    ViewAction handle_review_key(const termui::KeyEvent& key);
    ViewAction handle_build_key(const termui::KeyEvent& key);
    ViewAction handle_done_key(const termui::KeyEvent& key);

    // Takes the source and goes on to Configure.
    void choose_source(std::filesystem::path dir, std::optional<std::filesystem::path> file,
                       std::optional<builder::Runtime> template_runtime);
    // Stores `input` on the selected row (when there is any) and empties it.
    void commit_input();
    void start_build();
    // Scrolls the output of the build by a key; false for a key that does not scroll.
    bool scroll_output(const termui::KeyEvent& key);
    // Writes every output line, then how the build ended, to a new file in the context.
    void save_output();
    // The last first row of the error that still fills the Done step's rows.
    [[nodiscard]] std::size_t last_error_scroll() const;
    // The error as the Done step draws it, wrapped anew only when the error changes; none
    // without an error.
    WrappedText* wrapped_error() const;

    BuildStarter start_build_;
    // Rows of output lines in the last frame that showed them; none before one is drawn.
    mutable std::uint16_t output_rows_ = 0;
    // The error's rows on the Done step in the last frame, wrapped, and how many of them
    // showed; nothing scrolls before a frame has been drawn.
    mutable std::size_t error_rows_ = 0;
    mutable std::size_t error_rows_shown_ = 0;
    struct WrappedError {
        std::string source;
        WrappedText text;
    };
    mutable std::optional<WrappedError> wrapped_error_;
};

// "Source", "Tags", "Build Args", "Target Stage", "Format", "Context".
std::string_view configure_row_label(ConfigureRow row);

// The row's value as the Configure step shows it when nothing is being typed on it.
std::string configure_row_value(const BuildWizard& wizard, ConfigureRow row);

// Why the row's value cannot be built, shown under the row; none when it can.
std::optional<std::string> configure_row_problem(const BuildWizard& wizard, ConfigureRow row);

// The chosen file as text, "<name> template", or "(the context's build file)".
std::string source_label(const BuildWizard& wizard);

}  // namespace kelvo::cli
