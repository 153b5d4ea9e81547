// The instructions the reader leaves generic, read from their argument text.

#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/exposed_port.hpp"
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
    log::warn(kParserLogTarget, "Unknown Dockerfile instruction: {}", word);
    return std::nullopt;
}

}  // namespace kelvo::builder::dockerfile
