/*
 * Lists a mounted file tree and diffs two listings. list_files walks the tree without following
 * links and calls entry_of on each path. entry_of uses lstat for type, mode and owner, runs
 * sha256sum for regular files and reads link targets for symlinks. The result is keyed by absolute
 * in-image path in a sorted map. listing_differences merges two such maps in key order and
 * describes each path with describe and fields_differing.
 */
#include "image_files.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "../real/real_buildah.hpp"

namespace kelvo::builder::differential_test {
namespace {

namespace fs = std::filesystem;

// Only lstat results come here, so a symlink is named as such and never as its target's type.
std::string type_name(mode_t mode) {
    if (S_ISREG(mode)) {
        return "file";
    }
    if (S_ISDIR(mode)) {
        return "dir";
    }
    if (S_ISLNK(mode)) {
        return "symlink";
    }
    return "other";
}

// No hashing library is in the build; coreutils' sha256sum is at hand.
std::expected<std::string, std::string> sha256_of(const fs::path& file) {
    const real_test::Ran ran = real_test::run("sha256sum", {"--", file.string()});
    // A name with a backslash or line break makes sha256sum start the line with '\'.
    const std::size_t start = ran.out.starts_with('\\') ? 1 : 0;
    // A SHA-256 digest is 64 hex characters; shorter output is treated as a failure and reported
    // with sha256sum's stderr.
    if (ran.exit_code != 0 || ran.out.size() < start + 64) {
        return std::unexpected(fmt::format("sha256sum {}: {}", file.string(), ran.err));
    }
    return ran.out.substr(start, 64);
}

std::expected<FileEntry, std::string> entry_of(const fs::path& path) {
    struct stat status {};
    // lstat, not stat, so a link describes itself.
    if (::lstat(path.c_str(), &status) != 0) {
        return std::unexpected(fmt::format("lstat {}: {}", path.string(), std::strerror(errno)));
    }
    FileEntry entry{.type = type_name(status.st_mode),
                    .mode = status.st_mode & 07777U,
                    .uid = status.st_uid,
                    .gid = status.st_gid};
    // Other types keep size 0 and an empty sha256, so they compare equal on those fields.
    if (entry.type == "file") {
        entry.size = static_cast<std::uintmax_t>(status.st_size);
        auto hash = sha256_of(path);
        if (!hash) {
            return std::unexpected(hash.error());
        }
        entry.sha256 = std::move(*hash);
    } else if (entry.type == "symlink") {
        std::error_code error;
        // The target is read as stored, not resolved, so a target like "/bin/busybox" is compared
        // as text even if it is missing on the host.
        entry.link_target = fs::read_symlink(path, error).string();
        if (error) {
            return std::unexpected(fmt::format("readlink {}: {}", path.string(), error.message()));
        }
    }
    return entry;
}

std::string describe(const FileEntry& entry) {
    std::string text = fmt::format("{} {:04o} {}:{}", entry.type, entry.mode, entry.uid, entry.gid);
    if (entry.type == "file") {
        // A precision on a string truncates it: only the first 12 characters of the digest are
        // shown.
        text += fmt::format(" {} bytes sha256 {:.12}", entry.size, entry.sha256);
    } else if (entry.type == "symlink") {
        text += " -> " + entry.link_target;
    }
    return text;
}

std::string fields_differing(const FileEntry& bud, const FileEntry& kelvo) {
    // Entries of different types share few fields worth naming one by one.
    if (bud.type != kelvo.type) {
        return fmt::format("bud {}, kelvo {}", describe(bud), describe(kelvo));
    }
    std::vector<std::string> fields;
    // Only fields that differ are added, in the fixed order mode, uid, gid, size, sha256, target,
    // and then joined with "; ".
    auto note = [&](std::string_view name, bool differs, const auto& shown_bud,
                    const auto& shown_kelvo) {
        if (differs) {
            fields.push_back(fmt::format("{} bud {}, kelvo {}", name, shown_bud, shown_kelvo));
        }
    };
    note("mode", bud.mode != kelvo.mode, fmt::format("{:04o}", bud.mode),
         fmt::format("{:04o}", kelvo.mode));
    note("uid", bud.uid != kelvo.uid, bud.uid, kelvo.uid);
    note("gid", bud.gid != kelvo.gid, bud.gid, kelvo.gid);
    note("size", bud.size != kelvo.size, bud.size, kelvo.size);
    note("sha256", bud.sha256 != kelvo.sha256, bud.sha256.substr(0, 12),
         kelvo.sha256.substr(0, 12));
    note("target", bud.link_target != kelvo.link_target, bud.link_target, kelvo.link_target);
    return fmt::format("{}", fmt::join(fields, "; "));
}

}  // namespace

std::expected<FileListing, std::string> list_files(const fs::path& root) {
    FileListing listing;
    auto root_entry = entry_of(root);
    if (!root_entry) {
        return std::unexpected(root_entry.error());
    }
    // The root itself is entered as "/", so a difference in its mode or owner also shows.
    listing["/"] = std::move(*root_entry);
    std::error_code error;
    // This iterator does not follow directory symlinks by default. A failed increment sets error,
    // which ends the loop and is reported after it.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        auto entry = entry_of(it->path());
        if (!entry) {
            return std::unexpected(entry.error());
        }
        // For example, <root>/etc/passwd becomes "/etc/passwd". The map orders keys by string
        // comparison, which the merge below relies on.
        listing["/" + it->path().lexically_relative(root).string()] = std::move(*entry);
    }
    if (error) {
        return std::unexpected(fmt::format("listing {}: {}", root.string(), error.message()));
    }
    return listing;
}

std::vector<std::string> listing_differences(const FileListing& bud, const FileListing& kelvo) {
    std::vector<std::string> lines;
    auto in_bud = bud.begin();
    auto in_kelvo = kelvo.begin();
    // A merge of two sorted maps that always advances the smaller key. Given bud {/a, /c} and
    // kelvo {/b, /c}, it reports /a only in bud, then /b only in kelvo, then compares /c entry
    // against entry.
    while (in_bud != bud.end() || in_kelvo != kelvo.end()) {
        // When kelvo's side has ended, the loop condition guarantees bud's has not, so in_bud can
        // be dereferenced.
        if (in_kelvo == kelvo.end() || (in_bud != bud.end() && in_bud->first < in_kelvo->first)) {
            lines.push_back(fmt::format("{}: only in bud's image ({})", in_bud->first,
                                        describe(in_bud->second)));
            ++in_bud;
        } else if (in_bud == bud.end() || in_kelvo->first < in_bud->first) {
            lines.push_back(fmt::format("{}: only in kelvo's image ({})", in_kelvo->first,
                                        describe(in_kelvo->second)));
            ++in_kelvo;
        } else {
            // The defaulted == compares every field, so a mismatch in any one of them produces a
            // line.
            if (in_bud->second != in_kelvo->second) {
                lines.push_back(fmt::format("{}: {}", in_bud->first,
                                            fields_differing(in_bud->second, in_kelvo->second)));
            }
            ++in_bud;
            ++in_kelvo;
        }
    }
    return lines;
}

}  // namespace kelvo::builder::differential_test
