#pragma once
// The Validate view: pick a Dockerfile or KImagefile and see whether it parses, with a short
// summary of its stages or the error that stops it. Nothing is built or written.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/kimage/types.hpp"
#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "views/view_action.hpp"
#include "widgets/file_picker.hpp"

namespace kelvo::cli {

struct StageSummary {
    std::size_t index = 0;
    std::string name;  // the alias, or "(unnamed)"
    std::string base_image;
    std::size_t instruction_count = 0;

    bool operator==(const StageSummary&) const = default;
};

// The outcome of validating one build file. `path` is the chosen path as text, as the picker
// built it.
struct ValidationResult {
    struct ValidDockerfile {
        std::string path;
        std::vector<StageSummary> stages;
        bool operator==(const ValidDockerfile&) const = default;
    };
    struct ValidKImagefile {
        std::string path;
        std::string summary;  // lines separated by line feeds
        bool operator==(const ValidKImagefile&) const = default;
    };
    struct Invalid {
        std::string path;
        std::string message;
        bool operator==(const Invalid&) const = default;
    };

    using Kind = std::variant<ValidDockerfile, ValidKImagefile, Invalid>;

    template <builder::AlternativeOf<Kind> V>
    ValidationResult(V value) : kind(std::move(value)) {}

    bool operator==(const ValidationResult&) const = default;

    Kind kind;
};

struct ValidateState {
    FilePicker picker;
    // Shown instead of the picker until Esc or q.
    std::optional<ValidationResult> result;

    // Without a result: navigation keys go to the picker and a chosen file is validated at
    // once; Esc goes back to the menu. With a result: Esc or q clear it, back to the picker as
    // it was.
    ViewAction handle_key(const termui::KeyEvent& key);

    void render(termui::Rect area, termui::Buffer& buffer) const;
};

// The picker in the build context (the directory the program was started for), no result.
ValidateState make_validate_state(const std::filesystem::path& context);

// Reads the file, tells its format, parses it and summarises it. Never fails: every problem
// becomes an `Invalid` result with its message.
ValidationResult validate_file(const std::filesystem::path& path);

enum class BuildFileFormat { Dockerfile, KImagefile };

// KImagefile when the name contains "KImagefile", when its extension is "yaml" or "yml" (in
// those capitals), or when the text, past leading white space, starts with a top-level
// KImagefile key; any other file is a Dockerfile.
BuildFileFormat decide_format(std::string_view file_name, std::string_view text);

// One summary per stage, in stage order.
std::vector<StageSummary> summarize_stages(const builder::Dockerfile& dockerfile);

// The build mode and what it builds from, one fact per line.
std::string summarize_kimage(const builder::kimage::KImage& image);

}  // namespace kelvo::cli
