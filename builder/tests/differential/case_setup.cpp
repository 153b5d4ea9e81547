/*
 * Reads the differential cases' settings. case_names finds one case per subfolder of the fixed
 * cases folder, and read_case turns that folder's optional case.json into a CaseSetup. read_case
 * starts from the defaults and hands each top-level key to apply, which checks the value's JSON
 * type before storing it. The first bad key stops the read, and its message is prefixed with the
 * file's path.
 */
#include "case_setup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "../support/temp_dir.hpp"

namespace kelvo::builder::differential_test {
namespace {

using nlohmann::json;
using Invalid = std::unexpected<std::string>;

// Every member must be a string. The first member that is not ends the read with an error naming
// both key and member. On success the new map replaces whatever the field held before.
std::expected<StringMap, std::string> string_map(const json& value, std::string_view key) {
    if (!value.is_object()) {
        return Invalid(fmt::format("\"{}\" must be an object", key));
    }
    StringMap map;
    for (const auto& [name, text] : value.items()) {
        if (!text.is_string()) {
            return Invalid(fmt::format("\"{}\".\"{}\" must be a string", key, name));
        }
        map[name] = text.get<std::string>();
    }
    return map;
}

std::expected<std::string, std::string> string_field(const json& value, std::string_view key) {
    if (!value.is_string()) {
        return Invalid(fmt::format("\"{}\" must be a string", key));
    }
    return value.get<std::string>();
}

// Unwraps a parsed value into a CaseSetup field. An error is passed on unchanged and leaves the
// field as it was, so each branch of apply stays one line.
template <typename Field, typename Value>
std::expected<void, std::string> assign(Field& field, std::expected<Value, std::string> value) {
    if (!value) {
        return Invalid(std::move(value.error()));
    }
    field = std::move(*value);
    return {};
}

// Fills `setup` from one key of case.json.
std::expected<void, std::string> apply(CaseSetup& setup, const std::string& key,
                                       const json& value) {
    if (key == "build_args") {
        return assign(setup.build_args, string_map(value, key));
    }
    if (key == "expect_files") {
        return assign(setup.expect_files, string_map(value, key));
    }
    if (key == "target") {
        return assign(setup.target, string_field(value, key));
    }
    if (key == "dockerfile") {
        return assign(setup.dockerfile, string_field(value, key));
    }
    if (key == "format") {
        // Comparing against string literals also refuses non-strings: a value such as 5 equals
        // neither, so get<std::string> below only ever sees "docker" or "oci".
        if (value != "docker" && value != "oci") {
            return Invalid(
                fmt::format("\"format\" must be \"docker\" or \"oci\", not {}", value.dump()));
        }
        setup.format = value.get<std::string>();
        return {};
    }
    if (key == "only_kelvo") {
        if (!value.is_boolean()) {
            return Invalid("\"only_kelvo\" must be true or false");
        }
        setup.only_kelvo = value.get<bool>();
        return {};
    }
    if (key == "expect_config") {
        if (!value.is_object()) {
            return Invalid("\"expect_config\" must be an object");
        }
        // Kept as a whole object. Its keys are only checked later, by config_differences, against
        // the fields compared_config produces.
        setup.expect_config = value;
        return {};
    }
    return Invalid(fmt::format("unknown key \"{}\"", key));
}

}  // namespace

// Fixed under the source tree, so the cases are found whatever the working directory is.
std::filesystem::path cases_dir() {
    return std::filesystem::path(KELVO_SOURCE_DIR) / "builder/tests/differential/cases";
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep this from throwing: a missing or unreadable folder yields no
    // names. Plain files beside the case folders are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(cases_dir(), error)) {
        if (entry.is_directory(error)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration order is unspecified; sorting keeps the instantiated tests in a stable
    // order.
    std::ranges::sort(names);
    return names;
}

std::expected<CaseSetup, std::string> read_case(const std::filesystem::path& dir) {
    CaseSetup setup{.dir = dir};
    const std::filesystem::path file = dir / "case.json";
    std::error_code error;
    // If exists reports an error, it returns false, so the case runs with the defaults.
    if (!std::filesystem::exists(file, error)) {
        return setup;
    }
    // With no callback and exceptions turned off, malformed text parses to a discarded value. That
    // value is not an object, so the check below reports it instead of an exception escaping.
    const json document = json::parse(test_support::read_text(file), nullptr, false);
    if (!document.is_object()) {
        return Invalid(fmt::format("{} is not a JSON object", file.string()));
    }
    for (const auto& [key, value] : document.items()) {
        if (auto applied = apply(setup, key, value); !applied) {
            return Invalid(fmt::format("{}: {}", file.string(), applied.error()));
        }
    }
    return setup;
}

}  // namespace kelvo::builder::differential_test
