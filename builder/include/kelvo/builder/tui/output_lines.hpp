#pragma once
// The output lines of a build, every one kept, in little more memory than their text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::builder::tui {

struct OutputLine {
    std::string_view text;
    bool is_stderr = false;

    bool operator==(const OutputLine&) const = default;
};

// The lines' bytes go one after the other into large blocks, and a line costs 8 bytes more:
// its place in its block and its stream. A line is found by a search over the blocks, so any
// part of millions of lines is at hand at once.
class OutputLines {
  public:
    void push_back(std::string_view text, bool is_stderr);

    [[nodiscard]] std::size_t size() const { return lines_.size(); }
    [[nodiscard]] bool empty() const { return lines_.empty(); }

    // Line `index`, below size(). Its text is valid until the lines change.
    [[nodiscard]] OutputLine operator[](std::size_t index) const;

    // At most `count` lines from the end, none before line `from`, in their order.
    [[nodiscard]] std::vector<OutputLine> last(std::size_t count, std::size_t from = 0) const;

    // What the lines take from the allocator: blocks and index.
    [[nodiscard]] std::size_t allocated_bytes() const;

    bool operator==(const OutputLines& other) const;

  private:
    struct Block {
        std::string bytes;  // filled up to its capacity, never beyond, so it never moves
        std::size_t first_line = 0;
    };

    [[nodiscard]] std::size_t block_of(std::size_t index) const;

    std::vector<Block> blocks_;
    // Per line: its offset in its block, shifted left once, with the stderr flag below.
    std::vector<std::uint64_t> lines_;
};

}  // namespace kelvo::builder::tui
