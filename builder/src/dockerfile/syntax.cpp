/*
 * Reads Dockerfile text into a Document. Unreadable text is refused first, then split_source
 * separates directives from instructions, and each instruction's nodes are appended in order; the
 * first failure ends the read.
 */
#include "kelvo/builder/dockerfile/syntax.hpp"

#include "syntax_errors.hpp"
#include "syntax_nodes.hpp"
#include "syntax_source.hpp"

namespace kelvo::builder::dockerfile::syntax {

// Only text pieces are joined; comment pieces are dropped.
std::string ContinuedText::text() const {
    std::string joined;
    for (const auto& piece : pieces) {
        if (const auto* text_piece = std::get_if<TextPiece>(&piece)) {
            joined += text_piece->text;
        }
    }
    return joined;
}

std::expected<Document, SyntaxError> read(std::string_view text) {
    if (auto error = check_readable(text)) {
        return std::unexpected(std::move(*error));
    }
    auto source = split_source(text);
    if (!source) {
        return std::unexpected(std::move(source.error()));
    }
    Document document{std::move(source->directives), {}};
    for (const auto& instruction : source->instructions) {
        if (auto appended = append_nodes(instruction, source->escape, document.nodes); !appended) {
            SyntaxError error = std::move(appended.error());
            // An error that carries no line (0) gets the instruction's own starting line.
            if (error.line == 0) {
                error.line = instruction.line;
            }
            return std::unexpected(std::move(error));
        }
    }
    return document;
}

}  // namespace kelvo::builder::dockerfile::syntax
