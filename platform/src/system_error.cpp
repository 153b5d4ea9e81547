/*
 * Builds a SystemError from an errno value with the system category's message, and formats it as
 * that message followed by "(os error N)".
 */
#include <fmt/format.h>

#include <kelvo/platform/system_error.hpp>
#include <system_error>

namespace kelvo::platform {

SystemError SystemError::from_errno(int code) {
    return SystemError{code, std::system_category().message(code)};
}

std::string SystemError::describe() const {
    return fmt::format("{} (os error {})", message, code);
}

}  // namespace kelvo::platform
