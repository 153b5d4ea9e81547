/*
 * Combines styles: Style::patch lays another style over this one.
 */
#include "termui/style.hpp"

namespace termui {

Style Style::patch(const Style& other) const {
    Style result = *this;
    if (other.fg) {
        result.fg = other.fg;
    }
    if (other.bg) {
        result.bg = other.bg;
    }
    // The other style's added and removed modifiers win over this one's: Bold added here but
    // removed there ends up only in sub_modifier.
    result.add_modifier = (add_modifier & ~other.sub_modifier) | other.add_modifier;
    result.sub_modifier = (sub_modifier & ~other.add_modifier) | other.sub_modifier;
    return result;
}

}  // namespace termui
