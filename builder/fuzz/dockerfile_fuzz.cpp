// Any bytes through the Dockerfile reader and the conversion: no crash, no hang, and the
// results keep their invariants (errors say what and on which line of the text; nodes come in
// line order; stage i has index i; every instruction has a summary text).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "kelvo/builder/dockerfile/syntax.hpp"

namespace {

using kelvo::builder::BuildError;
namespace dockerfile = kelvo::builder::dockerfile;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An upper bound of the lines of `text`, whichever line breaks it uses.
std::size_t line_count(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count(text, '\n') +
                                    std::ranges::count(text, '\r')) +
           1;
}

void check_reader(std::string_view text) {
    const auto document = dockerfile::syntax::read(text);
    if (!document) {
        const auto& error = document.error();
        // Every refusal says what and where: a line of the text, and a column on it when the
        // error is about one place.
        const auto lines = line_count(text);
        require(!error.message.empty());
        require(error.line >= 1 && error.line <= lines);
        return;
    }
    std::size_t line = 1;
    for (const auto& node : document->nodes) {
        require(node.line >= line);
        line = node.line;
    }
}

void check_parser(std::string_view text) {
    const auto parsed = dockerfile::parse(text);
    if (!parsed) {
        const auto& error = parsed.error();
        const auto lines = line_count(text);
        if (const auto* parse_error = error.get_if<BuildError::DockerfileParse>()) {
            require(parse_error->line >= 1 && parse_error->line <= lines);
        } else {
            const auto* invalid = error.get_if<BuildError::InvalidInstruction>();
            require(invalid != nullptr && invalid->line >= 1 && invalid->line <= lines);
        }
        require(!error.message().empty());
        return;
    }
    for (std::size_t i = 0; i < parsed->stages.size(); ++i) {
        require(parsed->stages[i].index == i);
        for (const auto& instruction : parsed->stages[i].instructions) {
            require(!kelvo::builder::summary_text(instruction).empty());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_reader(text);
    check_parser(text);
    return 0;
}
