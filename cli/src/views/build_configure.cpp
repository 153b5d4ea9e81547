// The rows of the Configure step: what they show and what typing on them stores.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <utility>

#include "kelvo/platform/utf8.hpp"
#include "views/build.hpp"

namespace kelvo::cli {
namespace {

// Indexed by the ConfigureRow value, so the labels keep the order of its enumerators; at throws
// for a value past the end.
constexpr std::array<std::string_view, configure_row_count> kLabels{
    "Source", "Tags", "Build Args", "Target Stage", "Format", "Context"};

std::string joined_build_args(const builder::StringMap& args) {
    std::vector<std::string> pairs;
    pairs.reserve(args.size());
    for (const auto& [key, value] : args) {
        pairs.push_back(key + "=" + value);
    }
    // Pairs come in the map's iteration order, shown as "A=1, B=2".
    return fmt::format("{}", fmt::join(pairs, ", "));
}

}  // namespace

std::string_view configure_row_label(ConfigureRow row) {
    return kLabels.at(static_cast<std::size_t>(row));
}

std::string source_label(const std::optional<std::filesystem::path>& source_file) {
    return source_file ? platform::path_to_display(*source_file) : "(not selected)";
}

// The text a row shows when nothing is typed on it; render_configure_step uses it for every row.
std::string configure_row_value(const BuildWizard& wizard, ConfigureRow row) {
    switch (row) {
        case ConfigureRow::Source:
            return source_label(wizard.source_file);
        case ConfigureRow::Tags:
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
    if (input.empty()) {
        // A value can be set or added to, never cleared.
        return;
    }
    switch (static_cast<ConfigureRow>(field)) {
        // Each commit adds a tag, so the list only grows.
        case ConfigureRow::Tags:
            // One tag, as typed: commas and blanks are part of it.
            tags.push_back(std::move(input));
            break;
        case ConfigureRow::BuildArgs:
            // Split at the first '=': "KEY=a=b" sets KEY to "a=b", and a key already present gets
            // the new value. Text without '=' is dropped, as the input is cleared below either
            // way.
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
        // These rows take no typed value; what was typed on them is discarded.
        case ConfigureRow::Context:
            break;
    }
    input.clear();
}

}  // namespace kelvo::cli
