/*
 * Turns a platform error into an I/O error, rebuilding from the error number when the message is
 * just that number's standard text.
 */
#include "io_error.hpp"

#include <system_error>

namespace kelvo::builder::buildah {

IoError to_io_error(const platform::SystemError& error) {
    if (error.message == platform::SystemError::from_errno(error.code).message) {
        return IoError::from_errno(error.code);
    }
    return IoError::with_message(error.message, static_cast<std::errc>(error.code));
}

}  // namespace kelvo::builder::buildah
