/*
 * Stores output lines compactly in large byte blocks, with one 64-bit entry per line holding the
 * line's byte offset inside its block shifted left by one and a stderr flag in the low bit. A line
 * always lies whole inside a single block, and each block records the index of its first line, so
 * a line's block is found by binary search and its end is the next entry's offset or the block's
 * end.
 */
#include "kelvo/builder/tui/output_lines.hpp"

#include <algorithm>

namespace kelvo::builder::tui {
namespace {

// Blocks start small, so that a short build takes little, and double up to the largest size.
constexpr std::size_t kFirstBlockBytes = 64 * 1024;
constexpr std::size_t kLargestBlockBytes = 1024 * 1024;

}  // namespace

void OutputLines::push_back(std::string_view text, bool is_stderr) {
    // A new block starts when the text would not fit in the last block's reserved capacity, so
    // appends never outgrow the reservation.
    if (blocks_.empty() ||
        blocks_.back().bytes.capacity() - blocks_.back().bytes.size() < text.size()) {
        // Sizes run 64 KiB, 128 KiB, 256 KiB, 512 KiB, then 1 MiB for every later block; the shift
        // is capped at 8 so it cannot overflow.
        const std::size_t standard = std::min(
            kLargestBlockBytes, kFirstBlockBytes << std::min<std::size_t>(blocks_.size(), 8));
        Block& block = blocks_.emplace_back(Block{.bytes = {}, .first_line = lines_.size()});
        // A line larger than a block gets a block of its own size.
        block.bytes.reserve(std::max(standard, text.size()));
    }
    std::string& bytes = blocks_.back().bytes;
    lines_.push_back(static_cast<std::uint64_t>(bytes.size()) << 1 | (is_stderr ? 1U : 0U));
    bytes.append(text);
}

std::size_t OutputLines::block_of(std::size_t index) const {
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), index,
        [](std::size_t line, const Block& block) { return line < block.first_line; });
    return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

OutputLine OutputLines::operator[](std::size_t index) const {
    const std::size_t block = block_of(index);
    const std::string& bytes = blocks_[block].bytes;
    const std::size_t begin = lines_[index] >> 1;
    // The next entry only ends this line when it is in the same block; a line that is last in its
    // block ends at the block's end.
    const bool next_in_block =
        index + 1 < lines_.size() &&
        (block + 1 == blocks_.size() || blocks_[block + 1].first_line > index + 1);
    const std::size_t end = next_in_block ? lines_[index + 1] >> 1 : bytes.size();
    return OutputLine{.text = std::string_view(bytes).substr(begin, end - begin),
                      .is_stderr = (lines_[index] & 1U) != 0};
}

std::vector<OutputLine> OutputLines::last(std::size_t count, std::size_t from) const {
    std::vector<OutputLine> lines;
    // Starts at the later of `from` and the first of the last `count` lines; `count` above size()
    // takes every line.
    const std::size_t first = std::max(from, size() - std::min(size(), count));
    for (std::size_t index = first; index < size(); ++index) {
        lines.push_back((*this)[index]);
    }
    return lines;
}

std::size_t OutputLines::allocated_bytes() const {
    std::size_t bytes =
        blocks_.capacity() * sizeof(Block) + lines_.capacity() * sizeof(std::uint64_t);
    for (const Block& block : blocks_) {
        bytes += block.bytes.capacity();
    }
    return bytes;
}

bool OutputLines::operator==(const OutputLines& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (std::size_t index = 0; index < size(); ++index) {
        // Compares text and stderr flag line by line, so lists split into blocks differently are
        // still equal.
        if ((*this)[index] != other[index]) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvo::builder::tui
