// Private auth files for buildah push.

#include "kelvo/builder/buildah/auth_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <kelvo/platform/unique_fd.hpp>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "kelvo/builder/dockerfile/image_ref.hpp"

namespace kelvo::builder::buildah {

namespace {

// Base64 with padding (RFC 4648, standard alphabet), as registry auth files store credentials.
std::string base64_encode(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every group of up to three input bytes yields four characters, so five bytes reserve (5 + 2)
    // / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Missing bytes of a short last group are shifted in as zero so the 24-bit group keeps
            // its bit positions; for the two bytes "ab" the group is 0x616200.
            const auto byte = j < count ? static_cast<unsigned char>(bytes[i + j]) : 0U;
            group = (group << 8) | byte;
        }
        // Positions with no input byte behind them become '=': one trailing byte gives two
        // characters and "==", two bytes give three characters and one "=".
        const std::array<char, 4> chars = {kAlphabet[(group >> 18) & 0x3F],
                                           kAlphabet[(group >> 12) & 0x3F],
                                           count > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=',
                                           count > 2 ? kAlphabet[group & 0x3F] : '='};
        out.append(chars.begin(), chars.end());
    }
    return out;
}

std::expected<void, BuildError> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // write may take fewer bytes than asked, so the loop continues with the rest; an
        // interrupted call is retried and any other failure returns the errno error.
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(BuildError::from_errno(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

std::string registry_host(std::string_view image) {
    // The host is the qualified reference's registry part up to its first slash; a reference that
    // does not qualify to the registry form falls back to kDefaultRegistry.
    const ImageRef qualified = ImageRef::parse(image).qualify();
    if (const auto* registry = std::get_if<ImageRef::Registry>(&qualified.kind)) {
        return registry->image.substr(0, registry->image.find('/'));
    }
    return std::string(kDefaultRegistry);
}

Result<AuthFile> AuthFile::create(std::string_view image, const RegistryAuth& auth) {
    // The credentials are joined as "user:password", so a colon in the user name would make the
    // first colon no longer separate the two; a colon in the password is allowed.
    if (auth.username.find(':') != std::string::npos) {
        return std::unexpected(
            BuildError::RegistryError{"registry user name must not contain ':'"});
    }
    const nlohmann::json document = {
        {"auths",
         {{registry_host(image), {{"auth", base64_encode(auth.username + ":" + auth.password)}}}}}};
    // The replace handler turns invalid UTF-8 in the credentials into replacement characters
    // instead of throwing during dump.
    const std::string text =
        document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) {
        return std::unexpected(BuildError::Io{IoError::from_error_code(error)});
    }
    std::string name = (directory / "kelvo-auth-XXXXXX").string();
    // mkostemp creates the file exclusively with mode 0600; close-on-exec keeps it out of
    // children that other threads start meanwhile.
    platform::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return std::unexpected(BuildError::from_errno(errno));
    }
    // Owning the path before writing means a failed write or close destroys this object on return,
    // which unlinks the partial file.
    AuthFile file{std::filesystem::path(std::move(name))};
    if (auto written = write_all(fd.get(), text); !written) {
        return std::unexpected(std::move(written.error()));
    }
    // release hands the descriptor to an explicit close so its error can be reported; the UniqueFd
    // then holds nothing to close.
    if (::close(fd.release()) != 0) {
        return std::unexpected(BuildError::from_errno(errno));
    }
    return file;
}

// The moved-from object keeps an empty path, so its destructor removes nothing.
AuthFile::AuthFile(AuthFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

AuthFile& AuthFile::operator=(AuthFile&& other) noexcept {
    if (this != &other) {
        // The file this object already owns is unlinked before it takes over the other's path.
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

AuthFile::~AuthFile() {
    remove();
}

void AuthFile::remove() {
    // An empty path marks a moved-from or already removed object; clearing it after unlink makes
    // repeated calls do nothing.
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

}  // namespace kelvo::builder::buildah
