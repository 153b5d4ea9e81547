// The instructions the reader leaves generic, read from their argument text; HEALTHCHECK is
// NONE, or options, CMD and the command.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/duration.hpp"
#include "kelvo/builder/dockerfile/exposed_port.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/platform/unicode_text.hpp"
#include "parser_instructions.hpp"
#include "syntax_text.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// Insertions, deletions, substitutions and swaps of neighbours each count one: "FORM" is one
// swap away from "FROM".
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // d[i][j] holds the distance between the first i characters of a and the first j of b; row 0
    // and column 0 are the cost of inserting or deleting every character.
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
            // When the last two characters are crossed, a swap from two cells back costs one: for
            // FORM and FROM at i=j=3, a[2] and b[1] are both R and a[1] and b[2] are both O, so
            // d[3][3] is d[1][1]=0 plus 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

Converted convert_shell(const std::string& argument) {
    auto shell = syntax::parse_string_array(argument);
    // A parse failure and an empty array such as [] give the same error.
    if (!shell || shell->empty()) {
        return std::unexpected(
            invalid_instruction("SHELL", "SHELL requires a JSON array of at least one string"));
    }
    return Instruction{Instruction::Shell{std::move(*shell)}};
}

Converted convert_volume(const std::string& argument) {
    // Leading white space is ignored when looking for the JSON form; a bracketed argument that
    // does not parse is kept whole as one volume path rather than split.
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
        // Each word without $ must parse as a port, and the first that fails ends the conversion
        // with its error; the instruction keeps the words as written, not the parsed ports.
        if (port_text.find('$') == std::string::npos) {
            if (auto port = parse_exposed_port(port_text); !port) {
                return std::unexpected(std::move(port.error()));
            }
        }
    }
    return Instruction{Instruction::Expose{std::move(ports_written)}};
}

using Check = HealthcheckInstruction::Check;

BuildError refused(std::string reason) {
    return invalid_instruction("HEALTHCHECK", std::move(reason));
}

Result<std::chrono::nanoseconds> duration_value(std::string_view name, std::string_view value) {
    auto duration = parse_duration(value);
    if (!duration) {
        return std::unexpected(refused(
            fmt::format("invalid --{} value '{}': {}", name, value, duration.error().message)));
    }
    return *duration;
}

Result<std::uint32_t> retries_value(std::string_view value) {
    std::uint32_t retries = 0;
    const auto* end = value.data() + value.size();
    // from_chars into an unsigned type refuses a sign and anything past the 32-bit range; stop !=
    // end refuses trailing text such as "3x".
    const auto [stop, error] = std::from_chars(value.data(), end, retries);
    if (value.empty() || error != std::errc() || stop != end) {
        return std::unexpected(refused(fmt::format("invalid --retries value '{}'", value)));
    }
    return retries;
}

// "--name=value"; a bare "--name" has an empty value, which no option takes.
Result<void> read_option(std::string_view word, Check& check) {
    const auto equals = word.find('=');
    // For "--interval=5s" equals is 10, so the name is the 8 characters from 2, "interval", and
    // the value is "5s"; without =, npos as the count takes the rest of the word.
    const auto name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    const auto value =
        equals == std::string_view::npos ? std::string_view{} : word.substr(equals + 1);
    // Points at whichever duration field the name selects, so the four duration options share one
    // parse and store below; retries returns early because it is a count.
    std::optional<std::chrono::nanoseconds>* duration = nullptr;
    if (name == "interval") {
        duration = &check.interval;
    } else if (name == "timeout") {
        duration = &check.timeout;
    } else if (name == "start-period") {
        duration = &check.start_period;
    } else if (name == "start-interval") {
        duration = &check.start_interval;
    } else if (name == "retries") {
        auto retries = retries_value(value);
        if (!retries) {
            return std::unexpected(std::move(retries.error()));
        }
        check.retries = *retries;
        return {};
    } else {
        return std::unexpected(refused(fmt::format("unknown flag: --{}", name)));
    }
    auto read = duration_value(name, value);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    *duration = *read;
    return {};
}

Converted convert_healthcheck(std::string_view argument) {
    const auto words = syntax::split_plain(argument);
    const auto word = [&](std::size_t i) {
        return argument.substr(words[i].begin, words[i].end - words[i].begin);
    };
    Check check;
    std::size_t i = 0;
    // Options are read only while words start with --; the first other word must be the keyword,
    // and any -- words after it belong to the command.
    for (; i < words.size() && word(i).starts_with("--"); ++i) {
        if (auto read = read_option(word(i), check); !read) {
            return std::unexpected(std::move(read.error()));
        }
    }
    const auto keyword = i < words.size() ? syntax::ascii_upper(word(i)) : std::string();
    if (keyword == "NONE") {
        // NONE must be the only word, so an option before it, as in "--retries=3 NONE", is refused
        // too.
        if (words.size() != 1) {
            return std::unexpected(refused("HEALTHCHECK NONE takes no arguments"));
        }
        return Instruction{Instruction::Healthcheck{HealthcheckInstruction::None{}}};
    }
    if (keyword != "CMD") {
        return std::unexpected(refused("HEALTHCHECK requires CMD or NONE"));
    }
    if (i + 1 == words.size()) {
        return std::unexpected(refused("HEALTHCHECK CMD requires a command"));
    }
    // The command is the rest of the argument from its first word, keeping its own spacing and
    // quotes rather than the split words.
    const auto command = argument.substr(words[i + 1].begin);
    // A command starting with [ is exec form only if it parses as a string array; otherwise the
    // same text falls back to shell form.
    auto exec = command.starts_with('[') ? syntax::parse_string_array(command) : std::nullopt;
    check.command = exec ? ShellOrExec(ShellOrExec::Exec{std::move(*exec)})
                         : ShellOrExec(ShellOrExec::Shell{std::string(command)});
    return Instruction{Instruction::Healthcheck{HealthcheckInstruction{std::move(check)}}};
}

}  // namespace

Converted convert_node(const syntax::GenericNode& node) {
    // Upper-casing the word lets instructions match in any letter case.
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
    // Starting at 3 with a strict < keeps only distances of 0, 1 or 2, and on a tie the entry
    // earlier in the list wins.
    std::size_t closest_distance = 3;
    // A word longer than kLongestNear iterates over an empty span, so no table is built and no
    // suggestion made.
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
    // The suggestion also needs the word to be longer than its distance: "AB" is two edits from
    // "ADD", but with only 2 characters nothing is suggested.
    if (closest && upper.size() > closest_distance) {
        message += fmt::format(" (did you mean {}?)", *closest);
    }
    return BuildError::DockerfileParse{.line = 0, .message = std::move(message), .column = 0};
}

}  // namespace kelvo::builder::dockerfile
