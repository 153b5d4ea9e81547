#pragma once
// The outcome of validating one build file, as the Validate view shows it.

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::cli {

struct StageSummary {
    std::size_t index = 0;
    std::string name;  // the alias, or "(unnamed)"
    std::string base_image;
    std::size_t instruction_count = 0;

    bool operator==(const StageSummary&) const = default;
};

// `path` is the chosen path as text, as the picker built it.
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

}  // namespace kelvo::cli
