// The instructions the reader leaves generic, read from their argument text.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/platform/log.hpp"
#include "kelvo/platform/unicode_text.hpp"
#include "parser_instructions.hpp"
#include "parser_text.hpp"
#include "syntax_json.hpp"
#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

namespace log = platform::log;

BuildError invalid(std::string instruction, std::string reason) {
    return BuildError::InvalidInstruction{std::move(instruction), std::move(reason)};
}

Converted convert_add(const std::string& argument) {
    auto words = split_white_space(argument);
    if (words.size() < 2) {
        return std::unexpected(
            invalid("ADD", "ADD requires at least one source and a destination"));
    }
    AddInstruction add;
    add.destination = std::move(words.back());
    words.pop_back();
    add.sources = std::move(words);
    return Instruction{Instruction::Add{std::move(add)}};
}

Converted convert_shell(const std::string& argument) {
    auto shell = syntax::parse_string_array(argument);
    if (!shell) {
        return std::unexpected(invalid("SHELL", "SHELL requires a JSON array"));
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

// Digits only, one leading "+" allowed, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        if (port > 65535) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint16_t>(port);
}

Converted convert_expose(const std::string& argument) {
    const auto slash = argument.find('/');
    const auto number = std::string_view(argument).substr(0, slash);
    const bool udp = slash != std::string::npos &&
                     syntax::ascii_lower(std::string_view(argument).substr(slash + 1)) == "udp";
    const auto port = parse_port(platform::trim_white_space(number));
    if (!port) {
        return std::unexpected(invalid("EXPOSE", fmt::format("Invalid port number: {}", number)));
    }
    return Instruction{Instruction::Expose{
        ExposeInstruction{*port, udp ? ExposeProtocol::Udp : ExposeProtocol::Tcp}}};
}

Converted convert_healthcheck(const std::string& argument) {
    const auto text = platform::trim_white_space(argument);
    if (syntax::ascii_upper(text) == "NONE") {
        return Instruction{Instruction::Healthcheck{HealthcheckInstruction::None{}}};
    }
    // Options before CMD are not read: they keep the text from starting with "CMD ".
    const auto command = text.starts_with("CMD ") ? text.substr(4) : text;
    return Instruction{Instruction::Healthcheck{
        HealthcheckInstruction::Check{.command = ShellOrExec::Shell{std::string(command)}}}};
}

}  // namespace

Converted convert_node(const syntax::GenericNode& node) {
    const auto word = syntax::ascii_upper(node.word);
    auto argument = node.argument.text();
    if (word == "ADD") {
        return convert_add(argument);
    }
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
        return Instruction{Instruction::Label{StringMap{{"maintainer", std::move(argument)}}}};
    }
    if (word == "ONBUILD") {
        log::warn(kParserLogTarget, "ONBUILD instruction parsing not fully implemented");
    } else {
        log::warn(kParserLogTarget, "Unknown Dockerfile instruction: {}", word);
    }
    return std::nullopt;
}

}  // namespace kelvo::builder::dockerfile
