#pragma once
// An instruction's argument as one text, with the way back to the lines it was written on.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_source.hpp"

namespace kelvo::builder::dockerfile::syntax {

class Argument {
  public:
    // `instruction` must outlive the Argument.
    explicit Argument(const RawInstruction& instruction);

    // The text pieces joined, comment lines left out.
    const std::string& text() const { return text_; }

    // A syntax error at byte `offset` of text(); text().size() points just past the end.
    SyntaxError error_at(std::size_t offset, std::string_view expected) const;
    // As error_at, with `message` in place of "expected …".
    SyntaxError refusal_at(std::size_t offset, std::string_view message) const;

    // The pieces as written from byte `from` of text() on, comment lines included.
    ContinuedText continued_text(std::size_t from = 0) const;

  private:
    friend class PieceWriter;

    struct Span {
        std::size_t begin = 0;    // in text_
        std::size_t segment = 0;  // in the instruction's segments
    };

    // The span that holds byte `offset` of text_; spans_ must not be empty.
    std::size_t span_at(std::size_t offset) const;

    const RawInstruction* instruction_;
    std::string text_;
    std::vector<Span> spans_;  // one per text segment, in order
};

// Builds a ContinuedText from characters of an Argument taken at increasing offsets: a new
// piece starts where the source moves to another line, and the comment lines passed on the
// way are kept between the pieces.
class PieceWriter {
  public:
    explicit PieceWriter(const Argument& argument) : argument_(&argument) {}

    void append(char c, std::size_t offset);
    ContinuedText finish() && { return std::move(result_); }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const Argument* argument_;
    ContinuedText result_;
    std::size_t span_ = kNone;
};

}  // namespace kelvo::builder::dockerfile::syntax
