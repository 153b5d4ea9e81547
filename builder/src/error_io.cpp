// Input/output errors: operating-system errors with their number, or described in words.

#include <fmt/format.h>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

IoError IoError::from_errno(int errno_value) {
    return from_error_code(std::error_code(errno_value, std::system_category()));
}

IoError IoError::from_error_code(std::error_code code) {
    // Only system and generic codes count as OS errors. Their text stays empty and is built in
    // message() with the number, while other categories store their message now.
    const bool from_os =
        code.category() == std::system_category() || code.category() == std::generic_category();
    return IoError(code, from_os ? std::string() : code.message(), from_os);
}

IoError IoError::with_message(std::string message, std::errc kind) {
    // Marked as not from the OS, so os_error() is empty and message() returns exactly the given
    // text.
    return IoError(std::make_error_code(kind), std::move(message), false);
}

std::optional<int> IoError::os_error() const {
    if (!from_os_) {
        return std::nullopt;
    }
    return code_.value();
}

std::string IoError::message() const {
    if (!from_os_) {
        return text_;
    }
    return fmt::format("{} (os error {})", code_.message(), code_.value());
}

}  // namespace kelvo::builder
