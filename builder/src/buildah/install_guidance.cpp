// Install guidance by distribution ID.

#include "kelvo/builder/buildah/install_guidance.hpp"

#include <array>
#include <fstream>
#include <kelvo/platform/unicode_text.hpp>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvo::builder::buildah {

namespace {

// Release files are a few hundred bytes; this bounds what a strange file can make us read.
constexpr std::size_t kMaxReleaseFileSize = 64 * 1024;

// Fallback text listing several package managers. It is returned when no distribution ID is found
// or the ID is not in the table below.
constexpr std::string_view kGeneralText =
    "Install buildah using your distribution's package manager.\n"
    "Common commands:\n"
    "- Debian/Ubuntu: sudo apt install buildah\n"
    "- Fedora/RHEL: sudo dnf install buildah\n"
    "- Arch: sudo pacman -S buildah\n"
    "- openSUSE: sudo zypper install buildah";

constexpr std::string_view kApt = "Install with: sudo apt install buildah";
constexpr std::string_view kDnf = "Install with: sudo dnf install buildah";
constexpr std::string_view kPacman = "Install with: sudo pacman -S buildah";
constexpr std::string_view kZypper = "Install with: sudo zypper install buildah";

// Matching is exact against the lower-cased ID, so an ID that merely starts with a listed name
// gets the general text.
constexpr auto kByDistribution = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"ubuntu", kApt},
    {"debian", kApt},
    {"pop", kApt},
    {"mint", kApt},
    {"elementary", kApt},
    {"fedora", kDnf},
    {"centos", kDnf},
    {"rhel", kDnf},
    {"rocky", kDnf},
    {"alma", kDnf},
    {"arch", kPacman},
    {"manjaro", kPacman},
    {"endeavouros", kPacman},
    {"opensuse", kZypper},
    {"suse", kZypper},
    {"alpine", "Install with: sudo apk add buildah"},
    {"void", "Install with: sudo xbps-install buildah"},
    {"gentoo", "Install with: sudo emerge app-containers/buildah"},
});

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // Reads at most kMaxReleaseFileSize bytes into a pre-sized buffer, and a larger file is cut at
    // that size. A short read sets eof and fail but not bad, so only a real read error yields
    // nullopt; gcount then trims the buffer to the bytes read.
    std::string text(kMaxReleaseFileSize, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// The value of the first line starting with `prefix` ("ID="), without surrounding double
// quotes, lower-cased.
std::optional<std::string> release_id(const std::filesystem::path& path, std::string_view prefix) {
    const auto text = read_file(path);
    if (!text) {
        return std::nullopt;
    }
    std::string_view rest = *text;
    // Lines are split on '\n' with any trailing '\r' removed, so CRLF files match too.
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.starts_with(prefix)) {
            continue;
        }
        std::string_view value = line.substr(prefix.size());
        // Strips all leading and trailing double quotes. For example, ID="fedora" gives fedora and
        // ID=Ubuntu gives ubuntu. A value made only of quotes yields an empty ID that matches no
        // table entry.
        const auto first = value.find_first_not_of('"');
        value = first == std::string_view::npos
                    ? std::string_view()
                    : value.substr(first, value.find_last_not_of('"') - first + 1);
        return platform::to_lower(value);
    }
    return std::nullopt;
}

}  // namespace

std::string install_instructions(const ReleaseFiles& files) {
    // lsb-release's DISTRIB_ID= is read only when os-release is missing, unreadable or has no ID=
    // line. An ID that is found but not listed gives the general text without consulting
    // lsb-release.
    auto id = release_id(files.os_release, "ID=");
    if (!id) {
        id = release_id(files.lsb_release, "DISTRIB_ID=");
    }
    if (id) {
        for (const auto& [distribution, text] : kByDistribution) {
            if (distribution == *id) {
                return std::string(text);
            }
        }
    }
    return std::string(kGeneralText);
}

}  // namespace kelvo::builder::buildah
