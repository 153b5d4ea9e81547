// How a stage is named, and which references designate it.

#include <charconv>
#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

std::string Stage::identifier() const {
    return name ? *name : std::to_string(index);
}

bool Stage::matches(std::string_view reference) const {
    if (name && *name == reference) {
        return true;
    }
    std::string_view digits = reference;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    // from_chars takes digits only and stops at the first other character, so the whole
    // text must be consumed; it reports values beyond a machine word as out of range.
    std::size_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    return !digits.empty() && error == std::errc() && stop == end && value == index;
}

}  // namespace kelvo::builder
