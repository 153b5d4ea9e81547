/*
 * Turns a list of changed cells into terminal bytes: a cursor move only where the cursor is not
 * already standing, an SGR sequence carrying only the style difference, then the cell's symbol.
 * SgrState remembers the style the terminal was last put in, starting from the default, and
 * write_updates remembers where each symbol left the cursor, so a run of neighbouring cells in a
 * row costs no moves. Once the last update is written, the terminal is reset to the default style
 * if anything else is active.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "diff.hpp"
#include "graphemes.hpp"

namespace termui::detail {
namespace {

// Writes the decimal digits of `value` without a locale or allocation; the row and column numbers
// passed here are at most 65536, five digits.
void append_number(std::string& out, unsigned value) {
    std::array<char, 8> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// Indexed by the enum's order. Reset maps to 39 (default foreground), the eight basic colours to
// 30–37 and the eight bright ones to 90–97. Adding 10 gives the background code, so Red 31 becomes
// 41 and Reset becomes 49.
unsigned foreground_code(Color color) {
    static constexpr std::array<unsigned, 17> codes = {39, 30, 31, 32, 33, 34, 35, 36, 37,
                                                       90, 91, 92, 93, 94, 95, 96, 97};
    return codes[static_cast<std::size_t>(color)];
}

// One modifier with the SGR parameter that switches it on and the one that switches it off.
struct ModifierCode {
    Modifier modifier;
    unsigned on;
    unsigned off;
};

// Bold and dim share one reset, and so do the two blinks.
constexpr std::array<ModifierCode, 9> modifier_codes = {{
    {Modifier::Bold, 1, 22},
    {Modifier::Dim, 2, 22},
    {Modifier::Italic, 3, 23},
    {Modifier::Underlined, 4, 24},
    {Modifier::SlowBlink, 5, 25},
    {Modifier::RapidBlink, 6, 25},
    {Modifier::Reversed, 7, 27},
    {Modifier::Hidden, 8, 28},
    {Modifier::CrossedOut, 9, 29},
}};

// The flags whose off codes are shared, used to find when a reset drops a flag the cell keeps.
constexpr Modifier intensity = Modifier::Bold | Modifier::Dim;
constexpr Modifier blink = Modifier::SlowBlink | Modifier::RapidBlink;

// The style the terminal is in as far as the written bytes go; starts at the default that
// write_updates assumes.
class SgrState {
  public:
    // Appends one SGR sequence that takes the terminal from the current style to the cell's.
    void change_to(const Cell& cell, std::string& out) {
        params_.clear();
        // Worked case: the terminal has Bold|Dim and the cell only Dim, so removed is Bold and
        // added is empty; intensity then re-adds Dim, giving "22;2".
        const Modifier removed = modifier_ & ~cell.modifier;
        Modifier added = cell.modifier & ~modifier_;
        // A shared reset also drops the survivor of its pair, which is then set again.
        if ((removed & intensity) != Modifier::None) {
            added |= cell.modifier & intensity;
        }
        if ((removed & blink) != Modifier::None) {
            added |= cell.modifier & blink;
        }
        for (const auto& code : modifier_codes) {
            // has_param stops 22 or 25 from being written twice when both members of a pair go
            // off.
            if (contains(removed, code.modifier) && !has_param(code.off)) {
                params_.push_back(code.off);
            }
        }
        for (const auto& code : modifier_codes) {
            if (contains(added, code.modifier)) {
                params_.push_back(code.on);
            }
        }
        // Colours are compared as plain values, so going back to Reset writes 39 or 49 instead of
        // a full reset.
        if (cell.fg != fg_) {
            params_.push_back(foreground_code(cell.fg));
        }
        if (cell.bg != bg_) {
            params_.push_back(foreground_code(cell.bg) + 10);
        }
        // The state follows the cell even when no bytes are written, so the next cell is compared
        // with what the terminal now shows.
        modifier_ = cell.modifier;
        fg_ = cell.fg;
        bg_ = cell.bg;
        if (params_.empty()) {
            return;
        }
        out += "\x1b[";
        for (std::size_t i = 0; i < params_.size(); ++i) {
            if (i > 0) {
                out += ';';
            }
            append_number(out, params_[i]);
        }
        out += 'm';
    }

    // Whether a final reset is needed to hand the terminal back in its default style.
    [[nodiscard]] bool is_default() const {
        return fg_ == Color::Reset && bg_ == Color::Reset && modifier_ == Modifier::None;
    }

  private:
    [[nodiscard]] bool has_param(unsigned value) const {
        for (const auto param : params_) {
            if (param == value) {
                return true;
            }
        }
        return false;
    }

    Color fg_ = Color::Reset;
    Color bg_ = Color::Reset;
    Modifier modifier_ = Modifier::None;
    std::vector<unsigned> params_;
};

}  // namespace

void write_updates(const std::vector<CellUpdate>& updates, std::string& out) {
    SgrState style;
    // Where the terminal's cursor is, once known; it may stand past the last column.
    std::optional<std::pair<unsigned, unsigned>> cursor;
    for (const auto& [position, cell] : updates) {
        // The cursor is unknown before the first update, so the first cell always gets a move. CUP
        // is 1-based: cell (0, 0) becomes "\x1b[1;1H".
        if (cursor != std::pair<unsigned, unsigned>{position.x, position.y}) {
            out += "\x1b[";
            append_number(out, position.y + 1u);
            out += ';';
            append_number(out, position.x + 1u);
            out += 'H';
        }
        style.change_to(*cell, out);
        // A covered cell without its wide grapheme is drawn as a blank.
        const std::string_view symbol =
            cell->is_covered() ? std::string_view(" ") : std::string_view(cell->symbol);
        out += symbol;
        // The terminal moves on by the symbol's width, at least one column. A wide grapheme at x =
        // 4 leaves the cursor at 6, so an update at (6, y) needs no move.
        cursor = {
            position.x + static_cast<unsigned>(std::max<std::size_t>(1, symbol_width(symbol))),
            unsigned{position.y}};
    }
    // Output that follows the frame would otherwise inherit the last cell's colours and
    // attributes.
    if (!style.is_default()) {
        out += "\x1b[0m";
    }
}

}  // namespace termui::detail
