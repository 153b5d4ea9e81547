/*
 * Opens the log file for appending and returns its descriptor only if what was opened is a regular
 * file, owned by the effective user, with a single link. Missing parent directories are created
 * first, and the open refuses a final symbolic link. The checks run through fstat on the opened
 * descriptor, so they judge the very file that will be written rather than whatever the path names
 * later. O_NONBLOCK is cleared before returning, so writes block as usual.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <kelvo/platform/log_sink.hpp>
#include <kelvo/platform/system_error.hpp>

namespace kelvo::platform::log {

namespace {

std::string os_error_text(int code) {
    return SystemError::from_errno(code).describe();
}

}  // namespace

// The log lives under a predictable name in a world-writable directory, where someone else
// may have planted a link, a FIFO or a file of their own.
std::expected<UniqueFd, std::string> open_log_file(const std::filesystem::path& path) {
    const std::string shown = path.string();
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return std::unexpected(fmt::format("cannot create directory {}: {} (os error {})",
                                               path.parent_path().string(), error.message(),
                                               error.value()));
        }
    }
    // O_NONBLOCK: opening a FIFO must not wait for a reader.
    UniqueFd fd(::open(path.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd.valid()) {
        const int code = errno;
        // O_NOFOLLOW makes open fail with ELOOP when the last path component is a symbolic link;
        // links in the parent directories are still followed.
        if (code == ELOOP) {
            return std::unexpected(fmt::format("refusing to open {}: it is a symbolic link ({})",
                                               shown, os_error_text(code)));
        }
        return std::unexpected(fmt::format("cannot open {}: {}", shown, os_error_text(code)));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return std::unexpected(fmt::format("cannot inspect {}: {}", shown, os_error_text(errno)));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(fmt::format("refusing to open {}: not a regular file", shown));
    }
    if (status.st_uid != ::geteuid()) {
        return std::unexpected(fmt::format("refusing to open {}: owned by another user (uid {})",
                                           shown, status.st_uid));
    }
    // A second hard link means the same file is reachable under another name.
    if (status.st_nlink != 1) {
        return std::unexpected(
            fmt::format("refusing to open {}: it has {} hard links", shown, status.st_nlink));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::unexpected(fmt::format("cannot configure {}: {}", shown, os_error_text(errno)));
    }
    return fd;
}

}  // namespace kelvo::platform::log
