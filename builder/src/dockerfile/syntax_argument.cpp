#include "syntax_argument.hpp"

#include <algorithm>

#include "syntax_errors.hpp"

namespace kelvo::builder::dockerfile::syntax {

Argument::Argument(const RawInstruction& instruction) : instruction_(&instruction) {
    const auto& segments = instruction.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].comment) {
            spans_.push_back(Span{text_.size(), i});
            text_ += segments[i].text;
        }
    }
}

std::size_t Argument::span_at(std::size_t offset) const {
    const auto after = std::ranges::upper_bound(spans_, offset, {}, &Span::begin);
    return static_cast<std::size_t>(after - spans_.begin()) - 1;
}

SyntaxError Argument::error_at(std::size_t offset, std::string_view expected) const {
    if (spans_.empty()) {
        const auto& word = instruction_->word;
        return syntax_error(instruction_->line, instruction_->line_text, word.data() + word.size(),
                            expected);
    }
    const auto& span = spans_[span_at(offset)];
    const auto& segment = instruction_->segments[span.segment];
    return syntax_error(segment.line, segment.line_text,
                        segment.text.data() + (offset - span.begin), expected);
}

ContinuedText Argument::continued_text() const {
    ContinuedText result;
    for (const auto& segment : instruction_->segments) {
        if (segment.comment) {
            result.pieces.emplace_back(CommentPiece{std::string(segment.text)});
        } else {
            result.pieces.emplace_back(TextPiece{std::string(segment.text)});
        }
    }
    return result;
}

void PieceWriter::append(char c, std::size_t offset) {
    const auto& spans = argument_->spans_;
    auto span = span_;
    if (span == kNone) {
        span = argument_->span_at(offset);
    }
    while (span + 1 < spans.size() && spans[span + 1].begin <= offset) {
        ++span;
    }
    if (span != span_) {
        if (span_ != kNone) {
            const auto& segments = argument_->instruction_->segments;
            for (auto i = spans[span_].segment + 1; i < spans[span].segment; ++i) {
                result_.pieces.emplace_back(CommentPiece{std::string(segments[i].text)});
            }
        }
        result_.pieces.emplace_back(TextPiece{});
        span_ = span;
    }
    std::get<TextPiece>(result_.pieces.back()).text += c;
}

}  // namespace kelvo::builder::dockerfile::syntax
