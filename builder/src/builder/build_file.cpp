// Reading build files whole, refusing what is not a small UTF-8 text file.

#include "kelvo/builder/build_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <kelvo/platform/unique_fd.hpp>
#include <kelvo/platform/utf8.hpp>
#include <system_error>

namespace kelvo::builder {

// The type check uses fstat on the opened descriptor, so it describes the same file that is then
// read; directories give EISDIR and other non-regular files are refused. Reads retry on EINTR, and
// the text is checked for UTF-8 only after the size limit.
std::expected<std::string, IoError> read_build_file(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return std::unexpected(IoError::from_errno(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return std::unexpected(IoError::from_errno(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return std::unexpected(IoError::from_errno(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(
            IoError::with_message("not a regular file", std::errc::invalid_argument));
    }
    std::string text;
    std::array<char, 64 * 1024> chunk{};
    // The loop stops once the text passes the limit, so at most one 64 KiB chunk beyond it is
    // held; a file exactly at the limit reads to its end and is accepted.
    while (text.size() <= kMaxBuildFileBytes) {
        const ssize_t count = ::read(fd.get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::unexpected(IoError::from_errno(errno));
        }
        if (count == 0) {
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(count));
    }
    if (text.size() > kMaxBuildFileBytes) {
        return std::unexpected(
            IoError::with_message("file is larger than 16 MiB", std::errc::file_too_large));
    }
    if (!platform::is_valid_utf8(text)) {
        return std::unexpected(IoError::with_message("stream did not contain valid UTF-8",
                                                     std::errc::illegal_byte_sequence));
    }
    return text;
}

// A name containing "KImagefile" anywhere matches; otherwise the part after the last dot must be
// exactly "yaml" or "yml", case-sensitive, so ".yaml" alone and "a.YAML" do not match.
bool is_kimagefile_name(const std::filesystem::path& file) {
    const std::string name = platform::path_to_display(file.filename());
    if (name.find("KImagefile") != std::string::npos) {
        return true;
    }
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return extension == "yaml" || extension == "yml";
}

}  // namespace kelvo::builder
