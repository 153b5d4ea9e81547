/*
 * Maps between an instruction's argument, joined into one string without its comment lines, and
 * the source lines it came from. For each text segment, Argument records where it begins in the
 * joined text. span_at finds the segment for an offset, and error positions and ContinuedText
 * pieces are derived from it. PieceWriter walks the same spans forward as characters are appended.
 */
#include "syntax_argument.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "syntax_errors.hpp"

namespace kelvo::builder::dockerfile::syntax {

Argument::Argument(const RawInstruction& instruction) : instruction_(&instruction) {
    const auto& segments = instruction.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].comment) {
            // Spans are pushed with non-decreasing begins, which the upper_bound in span_at relies
            // on.
            spans_.push_back(Span{text_.size(), i});
            text_ += segments[i].text;
        }
    }
}

std::size_t Argument::span_at(std::size_t offset) const {
    // upper_bound finds the first span starting after offset, and the one before it holds the
    // byte. With spans beginning at 0 and 5, offset 4 gives 0 and offset 5 gives 1. An offset at
    // or past the end gives the last span.
    const auto after = std::ranges::upper_bound(spans_, offset, {}, &Span::begin);
    return static_cast<std::size_t>(after - spans_.begin()) - 1;
}

SyntaxError Argument::error_at(std::size_t offset, std::string_view expected) const {
    return refusal_at(offset, fmt::format("expected {}", expected));
}

SyntaxError Argument::refusal_at(std::size_t offset, std::string_view message) const {
    // With no text segment at all, the error points just past the instruction word on its line.
    if (spans_.empty()) {
        const auto& word = instruction_->word;
        return positioned_error(instruction_->line, instruction_->line_text,
                                word.data() + word.size(), message);
    }
    const auto& span = spans_[span_at(offset)];
    const auto& segment = instruction_->segments[span.segment];
    return positioned_error(segment.line, segment.line_text,
                            segment.text.data() + (offset - span.begin), message);
}

ContinuedText Argument::continued_text(std::size_t from) const {
    const auto& segments = instruction_->segments;
    std::size_t first = 0;
    std::size_t cut = 0;
    // From 0, the result starts at the first segment, keeping any leading comment segments;
    // otherwise it starts inside the segment holding `from`, at the cut.
    if (from > 0) {
        const auto& span = spans_[span_at(from)];
        first = span.segment;
        cut = from - span.begin;
    }
    ContinuedText result;
    for (auto i = first; i < segments.size(); ++i) {
        const auto text = segments[i].text.substr(i == first ? cut : 0);
        if (segments[i].comment) {
            result.pieces.emplace_back(CommentPiece{std::string(text)});
        } else {
            result.pieces.emplace_back(TextPiece{std::string(text)});
        }
    }
    return result;
}

void PieceWriter::append(char c, std::size_t offset) {
    const auto& spans = argument_->spans_;
    auto span = span_;
    // Only the first character searches for its span; afterwards the span only moves forward,
    // which relies on offsets increasing.
    if (span == kNone) {
        span = argument_->span_at(offset);
    }
    while (span + 1 < spans.size() && spans[span + 1].begin <= offset) {
        ++span;
    }
    if (span != span_) {
        if (span_ != kNone) {
            const auto& segments = argument_->instruction_->segments;
            // Comment segments lying between the previous text segment and the new one are kept,
            // in order, as comment pieces.
            for (auto i = spans[span_].segment + 1; i < spans[span].segment; ++i) {
                result_.pieces.emplace_back(CommentPiece{std::string(segments[i].text)});
            }
        }
        // Each move to another text segment opens a new text piece, which receives this character
        // and those that follow.
        result_.pieces.emplace_back(TextPiece{});
        span_ = span;
    }
    std::get<TextPiece>(result_.pieces.back()).text += c;
}

}  // namespace kelvo::builder::dockerfile::syntax
