// Any bytes through the Dockerfile reader and the conversion: no crash, no hang, and the
// results keep their invariants (errors carry one of the reader's prefixes at line 1; nodes
// come in line order; stage i has index i; every instruction has a summary text).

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

void check_reader(std::string_view text) {
    const auto document = dockerfile::syntax::read(text);
    if (!document) {
        const auto& message = document.error().message;
        require(message.starts_with("could not parse Dockerfile: line ") ||
                message.starts_with("unable to parse Dockerfile: ") ||
                message.starts_with("could not read Dockerfile: line "));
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
        if (const auto* parse_error = error.get_if<BuildError::DockerfileParse>()) {
            require(parse_error->line == 1);
        } else {
            require(error.is<BuildError::InvalidInstruction>());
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
