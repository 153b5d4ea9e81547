// HEALTHCHECK: NONE, or options, CMD and the command.

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/duration.hpp"
#include "parser_instructions.hpp"
#include "syntax_json.hpp"
#include "syntax_text.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile {
namespace {

using Check = HealthcheckInstruction::Check;

BuildError refused(std::string reason) {
    return invalid_instruction("HEALTHCHECK", std::move(reason));
}

// The error repeats the option name and the raw value ahead of the duration parser's own message.
Result<std::chrono::nanoseconds> duration_value(std::string_view name, std::string_view value) {
    auto duration = parse_duration(value);
    if (!duration) {
        return std::unexpected(
            refused(fmt::format("invalid --{} value '{}': {}", name, value, duration.error())));
    }
    return *duration;
}

Result<std::uint32_t> retries_value(std::string_view value) {
    std::uint32_t retries = 0;
    const auto* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, retries);
    // Empty text, text from_chars cannot read as an unsigned 32-bit number, or text with anything
    // after the digits, such as "5s", is refused.
    if (value.empty() || error != std::errc() || stop != end) {
        return std::unexpected(refused(fmt::format("invalid --retries value '{}'", value)));
    }
    return retries;
}

// "--name=value"; a bare "--name" has an empty value, which no option takes.
Result<void> read_option(std::string_view word, Check& check) {
    const auto equals = word.find('=');
    // The name runs from after the leading "--" up to = or the end: "--retries=3" gives "retries"
    // and "3".
    const auto name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    const auto value =
        equals == std::string_view::npos ? std::string_view{} : word.substr(equals + 1);
    std::optional<std::chrono::nanoseconds>* duration = nullptr;
    // The four duration options share one parse below through this pointer; retries returns early
    // since it is a count, and an unknown name returns before the pointer is used.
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

}  // namespace

Converted convert_healthcheck(std::string_view argument) {
    const auto words = syntax::split_plain(argument);
    const auto word = [&](std::size_t i) {
        return argument.substr(words[i].begin, words[i].end - words[i].begin);
    };
    Check check;
    std::size_t i = 0;
    // Options stop at the first word without --, which must then be NONE or CMD in any letter
    // case.
    for (; i < words.size() && word(i).starts_with("--"); ++i) {
        if (auto read = read_option(word(i), check); !read) {
            return std::unexpected(std::move(read.error()));
        }
    }
    // With no word left after the options the keyword is empty, which falls through to the
    // CMD-or-NONE error.
    const auto keyword = i < words.size() ? syntax::ascii_upper(word(i)) : std::string();
    if (keyword == "NONE") {
        if (words.size() != 1) {
            return std::unexpected(refused("HEALTHCHECK NONE takes no arguments"));
        }
        return Instruction{Instruction::Healthcheck{HealthcheckInstruction::None{}}};
    }
    if (keyword != "CMD") {
        return std::unexpected(refused("HEALTHCHECK requires CMD or NONE"));
    }
    // CMD as the last word leaves no command.
    if (i + 1 == words.size()) {
        return std::unexpected(refused("HEALTHCHECK CMD requires a command"));
    }
    // The command keeps the argument's own text from its first word to the end, including the
    // spacing inside it.
    const auto command = argument.substr(words[i + 1].begin);
    // Exec form needs both a leading [ and a string array that parses; "[oops" stays a shell
    // command.
    auto exec = command.starts_with('[') ? syntax::parse_string_array(command) : std::nullopt;
    check.command = exec ? ShellOrExec(ShellOrExec::Exec{std::move(*exec)})
                         : ShellOrExec(ShellOrExec::Shell{std::string(command)});
    return Instruction{Instruction::Healthcheck{HealthcheckInstruction{std::move(check)}}};
}

}  // namespace kelvo::builder::dockerfile
