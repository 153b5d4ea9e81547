#pragma once
// The two forms of a command: a text run through a shell, or a program with its arguments.

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder {

struct ShellOrExec {
    struct Shell {
        std::string value;
        bool operator==(const Shell&) const = default;
    };
    // The first text is the program, the rest its arguments.
    struct Exec {
        std::vector<std::string> value;
        bool operator==(const Exec&) const = default;
    };

    using Kind = std::variant<Shell, Exec>;

    ShellOrExec() = default;
    template <AlternativeOf<Kind> V>
    ShellOrExec(V value) : kind(std::move(value)) {}

    bool operator==(const ShellOrExec&) const = default;

    Kind kind;
};

}  // namespace kelvo::builder
