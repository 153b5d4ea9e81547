// The instructions the reader leaves generic, read from their argument text.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/exposed_port.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/platform/unicode_text.hpp"
#include "parser_instructions.hpp"
#include "parser_text.hpp"
#include "syntax_json.hpp"
#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// Insertions, deletions, substitutions and swaps of neighbours each count one: "FORM" is one
// swap away from "FROM".
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

Converted convert_shell(const std::string& argument) {
    auto shell = syntax::parse_string_array(argument);
    if (!shell || shell->empty()) {
        return std::unexpected(
            invalid_instruction("SHELL", "SHELL requires a JSON array of at least one string"));
    }
    return Instruction{Instruction::Shell{std::move(*shell)}};
}

Converted convert_volume(const std::string& argument) {
    if (platform::trim_white_space(argument).starts_with('[')) {
        auto list = syntax::parse_string_array(argument);
        return Instruction{Instruction::Volume{list ? std::move(*list) : std::vector{argument}}};
    }
    return Instruction{Instruction::Volume{split_white_space(argument)}};
}

// Ports with a variable are judged once it is expanded.
Converted convert_expose(const std::string& argument) {
    auto ports_written = split_white_space(argument);
    for (const auto& port_text : ports_written) {
        if (port_text.find('$') == std::string::npos) {
            if (auto port = parse_exposed_port(port_text); !port) {
                return std::unexpected(std::move(port.error()));
            }
        }
    }
    return Instruction{Instruction::Expose{std::move(ports_written)}};
}

}  // namespace

Converted convert_node(const syntax::GenericNode& node) {
    const auto word = syntax::ascii_upper(node.word);
    auto argument = node.argument.text();
    if (word == "WORKDIR") {
        return Instruction{Instruction::Workdir{std::move(argument)}};
    }
    if (word == "USER") {
        return Instruction{Instruction::User{std::move(argument)}};
    }
    if (word == "STOPSIGNAL") {
        return Instruction{Instruction::Stopsignal{std::move(argument)}};
    }
    if (word == "SHELL") {
        return convert_shell(argument);
    }
    if (word == "VOLUME") {
        return convert_volume(argument);
    }
    if (word == "EXPOSE") {
        return convert_expose(argument);
    }
    if (word == "HEALTHCHECK") {
        return convert_healthcheck(argument);
    }
    if (word == "MAINTAINER") {
        return Instruction{Instruction::Maintainer{std::move(argument)}};
    }
    return std::unexpected(unknown_instruction(word));
}

BuildError unknown_instruction(std::string_view word) {
    const std::string upper = syntax::ascii_upper(word);
    constexpr std::array<std::string_view, 18> kInstructions{
        "ADD",    "ARG",   "CMD",         "COPY",  "ENTRYPOINT", "ENV",
        "EXPOSE", "FROM",  "HEALTHCHECK", "LABEL", "MAINTAINER", "ONBUILD",
        "RUN",    "SHELL", "STOPSIGNAL",  "USER",  "VOLUME",     "WORKDIR"};
    // Two edits from the longest instruction is as far as a suggestion reaches.
    constexpr std::size_t kLongestNear = 13;
    std::optional<std::string_view> closest;
    std::size_t closest_distance = 3;
    for (const std::string_view known : upper.size() <= kLongestNear
                                            ? std::span<const std::string_view>(kInstructions)
                                            : std::span<const std::string_view>()) {
        const std::size_t distance = edit_distance(upper, known);
        if (distance < closest_distance) {
            closest = known;
            closest_distance = distance;
        }
    }
    std::string message = fmt::format("unknown instruction: {}", upper);
    if (closest && upper.size() > closest_distance) {
        message += fmt::format(" (did you mean {}?)", *closest);
    }
    return BuildError::DockerfileParse{.line = 0, .message = std::move(message), .column = 0};
}

}  // namespace kelvo::builder::dockerfile
