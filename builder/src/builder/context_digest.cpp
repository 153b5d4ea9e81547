// The build cache's key for COPY and ADD from the context. What buildah takes: a directory
// source gives its content (not its own mode), a symlink named as a source is followed, one met
// inside a directory is taken as a link, and an ignored directory is not taken even when an
// exception brings back something below it.

#include "context_digest.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <kelvo/platform/unique_fd.hpp>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <string_view>
#include <system_error>
#include <utility>

#include "sha256.hpp"

namespace kelvo::builder {

namespace {

// As many as Linux follows in one path.
constexpr int kMaxLinks = 40;

// Keeps empty parts: "/a" gives "" and "a", and "a//b" gives "a", "" and "b". Callers skip them.
std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> parts;
    for (const auto part : std::views::split(path, '/')) {
        parts.emplace_back(part.begin(), part.end());
    }
    return parts;
}

// join("", "x") is "x" and join("a", "x") is "a/x", so the context root is the empty path.
std::string join(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty()) {
        path += '/';
    }
    path += name;
    return path;
}

// A source's components inside the context, ".." taking back the one before it; nothing when
// it climbs out of the context.
std::optional<std::vector<std::string>> source_parts(std::string_view source) {
    // For example "a/../b/./c" gives b and c. A leading slash is dropped, so "/a" is read as "a"
    // in the context, and "../x" gives nothing.
    std::vector<std::string> parts;
    for (std::string& part : split(source)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part != "..") {
            parts.push_back(std::move(part));
        } else if (parts.empty()) {
            return std::nullopt;
        } else {
            parts.pop_back();
        }
    }
    return parts;
}

std::string join_parts(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        path = join(path, part);
    }
    return path;
}

// A part with any of these characters is matched against the directory's listing; any other part
// is looked up by name.
bool has_glob(std::string_view part) {
    return part.find_first_of("*?[\\") != std::string_view::npos;
}

// Only regular files are left for the default, as the cases cover every other file type S_IFMT
// holds.
char type_of(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return 'd';
        case S_IFLNK:
            return 'l';
        case S_IFIFO:
            return 'p';
        case S_IFCHR:
            return 'c';
        case S_IFBLK:
            return 'b';
        case S_IFSOCK:
            return 's';
        default:
            return 'f';
    }
}

struct Entry {
    char type = 'f';
    // Permission bits plus setuid, setgid and sticky; the type bits are kept apart in `type`.
    mode_t mode = 0;
    std::string target{};  // a symlink's
};

struct Found {
    std::string relative;
    struct stat status;
};

// Gathers every entry the sources would copy into `entries_`, keyed by path inside the context,
// and then hashes them. It keeps references to the context path and the rules, which must outlive
// it.
class Collector {
  public:
    Collector(const std::filesystem::path& context, const IgnoreRules& rules)
        : context_(context), rules_(rules) {}

    Result<void> add_source(std::string_view source);
    Result<std::string> digest(const std::vector<std::string>& sources) const;

  private:
    std::filesystem::path on_disk(std::string_view relative) const {
        return relative.empty() ? context_ : context_ / relative;
    }
    BuildError read_error(std::string_view relative, IoError error) const {
        return BuildError::ContextRead{on_disk(relative), std::move(error)};
    }

    Result<std::optional<struct stat>> status(std::string_view relative) const;
    Result<std::vector<std::string>> names(std::string_view directory) const;
    Result<std::optional<Found>> resolve(std::string_view directory, std::string_view name) const;
    Result<void> take(const Found& found);
    Result<void> walk(const std::string& directory);
    Result<void> add(const std::string& relative, const struct stat& status);
    Result<std::string> content_digest(std::string_view relative) const;

    const std::filesystem::path& context_;
    const IgnoreRules& rules_;
    // Ordered by path, so the digest does not depend on listing order or source order, and an
    // entry reached by two sources counts once.
    std::map<std::string, Entry> entries_;
};

// Nothing when there is no such entry.
Result<std::optional<struct stat>> Collector::status(std::string_view relative) const {
    // lstat, so a symlink is seen as itself; ENOTDIR covers a path that goes through a
    // non-directory.
    struct stat status {};
    if (::lstat(on_disk(relative).c_str(), &status) == 0) {
        return status;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    return std::unexpected(read_error(relative, IoError::from_errno(errno)));
}

Result<std::vector<std::string>> Collector::names(std::string_view directory) const {
    // O_NOFOLLOW refuses to open a symlink as the directory, so walks do not descend through
    // links.
    const int fd =
        ::open(on_disk(directory).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(read_error(directory, IoError::from_errno(errno)));
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(fd), ::closedir);
    if (!stream) {
        // On success fdopendir owns the descriptor and closedir closes it; on failure it is still
        // this code's to close.
        const int error = errno;
        ::close(fd);
        return std::unexpected(read_error(directory, IoError::from_errno(error)));
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on error, so errno is cleared first to tell the two
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        return std::unexpected(read_error(directory, IoError::from_errno(errno)));
    }
    return names;
}

// `name` in the real directory `directory`, symlinks followed inside the context only: an
// absolute target, one that climbs out, a loop or a missing entry give nothing.
Result<std::optional<Found>> Collector::resolve(std::string_view directory,
                                                std::string_view name) const {
    // `done` holds the components resolved so far, and `pending` is a stack of those still to
    // walk, with the next one at its back. A symlink is replaced by its target's components. With
    // a/l pointing to ../b/f, resolving l in a pops l and pushes f, b and "..", so ".." takes back
    // a, then b must be a directory, and b/f is the result.
    std::vector<std::string> done =
        directory.empty() ? std::vector<std::string>{} : split(directory);
    std::vector<std::string> pending{std::string(name)};
    int links = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (done.empty()) {
                return std::nullopt;
            }
            done.pop_back();
            continue;
        }
        done.push_back(std::move(part));
        const std::string relative = join_parts(done);
        auto found = status(relative);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        if (!*found) {
            return std::nullopt;
        }
        if (!S_ISLNK((*found)->st_mode)) {
            // Components still follow, so a non-directory here cannot be passed through.
            if (!pending.empty() && !S_ISDIR((*found)->st_mode)) {
                return std::nullopt;
            }
            continue;
        }
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(on_disk(relative), error);
        if (error) {
            return std::unexpected(read_error(relative, IoError::from_error_code(error)));
        }
        // Each symlink met counts, and more than kMaxLinks is treated as a loop.
        if (++links > kMaxLinks || target.starts_with('/')) {
            return std::nullopt;
        }
        done.pop_back();
        for (std::string& target_part : std::views::reverse(split(target))) {
            pending.push_back(std::move(target_part));
        }
    }
    // The final lstat gives the status of where the walk ended, which need not be the last entry
    // checked when the name ended in ".." or ".".
    std::string relative = join_parts(done);
    auto found = status(relative);
    if (!found) {
        return std::unexpected(std::move(found.error()));
    }
    if (!*found) {
        return std::nullopt;
    }
    return Found{std::move(relative), **found};
}

Result<void> Collector::add_source(std::string_view source) {
    const auto parts = source_parts(source);
    // A source that climbs out of the context adds no entries, though its text still goes into the
    // digest.
    if (!parts) {
        return {};
    }
    auto root = status("");
    if (!root) {
        return std::unexpected(std::move(root.error()));
    }
    if (!*root) {
        return std::unexpected(read_error("", IoError::from_errno(ENOENT)));
    }
    std::vector<Found> matched{{"", **root}};
    for (const std::string& part : *parts) {
        std::vector<Found> next;
        for (const Found& directory : matched) {
            if (!S_ISDIR(directory.status.st_mode)) {
                continue;
            }
            std::vector<std::string> candidates{part};
            if (has_glob(part)) {
                auto listed = names(directory.relative);
                if (!listed) {
                    return std::unexpected(std::move(listed.error()));
                }
                candidates.clear();
                std::ranges::copy_if(
                    *listed, std::back_inserter(candidates),
                    [&part](const std::string& name) { return source_glob_match(part, name); });
            }
            for (const std::string& name : candidates) {
                auto found = resolve(directory.relative, name);
                if (!found) {
                    return std::unexpected(std::move(found.error()));
                }
                if (*found) {
                    next.push_back(std::move(**found));
                }
            }
        }
        matched = std::move(next);
    }
    for (const Found& found : matched) {
        if (auto taken = take(found); !taken) {
            return taken;
        }
    }
    return {};
}

Result<void> Collector::take(const Found& found) {
    // A non-directory is taken unless ignored; a directory is never added itself, only walked.
    if (!S_ISDIR(found.status.st_mode)) {
        return rules_.ignored(found.relative) ? Result<void>() : add(found.relative, found.status);
    }
    // The context root is always walked; an ignored directory is walked only when an exception may
    // bring something back below it.
    if (found.relative.empty() || !rules_.ignored(found.relative) ||
        rules_.may_include_below(found.relative)) {
        return walk(found.relative);
    }
    return {};
}

Result<void> Collector::walk(const std::string& directory) {
    auto listed = names(directory);
    if (!listed) {
        return std::unexpected(std::move(listed.error()));
    }
    for (const std::string& name : *listed) {
        const std::string child = join(directory, name);
        auto found = status(child);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        // Gone since the listing: not there to be copied either.
        if (!*found) {
            continue;
        }
        // An ignored child is left out, but an ignored directory is still entered when the rules
        // may include something below it. Types come from lstat, so a symlink to a directory is
        // added as a link and not entered.
        const bool ignored = rules_.ignored(child);
        if (!ignored) {
            if (auto added = add(child, **found); !added) {
                return added;
            }
        }
        if (S_ISDIR((*found)->st_mode) && (!ignored || rules_.may_include_below(child))) {
            if (auto walked = walk(child); !walked) {
                return walked;
            }
        }
    }
    return {};
}

// Records the type, the mode and, for a symlink, its target text as stored, not resolved.
Result<void> Collector::add(const std::string& relative, const struct stat& status) {
    Entry entry{.type = type_of(status.st_mode), .mode = status.st_mode & 07777};
    if (entry.type == 'l') {
        std::error_code error;
        entry.target = std::filesystem::read_symlink(on_disk(relative), error).string();
        if (error) {
            return std::unexpected(read_error(relative, IoError::from_error_code(error)));
        }
    }
    entries_.insert_or_assign(relative, std::move(entry));
    return {};
}

Result<std::string> Collector::content_digest(std::string_view relative) const {
    // O_NOFOLLOW keeps a symlink from being followed, and O_NOCTTY keeps a terminal device from
    // becoming the controlling terminal.
    const platform::UniqueFd fd(
        ::open(on_disk(relative).c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::unexpected(read_error(relative, IoError::from_errno(errno)));
    }
    Sha256 digest;
    std::vector<char> chunk(64 * 1024);
    while (true) {
        const ssize_t count = ::read(fd.get(), chunk.data(), chunk.size());
        // A read interrupted by a signal is retried.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::unexpected(read_error(relative, IoError::from_errno(errno)));
        }
        if (count == 0) {
            return digest.hex();
        }
        digest.update(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
    }
}

// Hashes the number of sources and each source text. Then, for each entry in path order, it adds
// the path, the type and the decimal mode, then a link's target or a regular file's content
// digest. Directories, devices, pipes and sockets add only path, type and mode.
Result<std::string> Collector::digest(const std::vector<std::string>& sources) const {
    Sha256 digest;
    digest.field(std::to_string(sources.size()));
    for (const std::string& source : sources) {
        digest.field(source);
    }
    for (const auto& [relative, entry] : entries_) {
        digest.field(relative).field(std::string(1, entry.type)).field(std::to_string(entry.mode));
        if (entry.type == 'l') {
            digest.field(entry.target);
        } else if (entry.type == 'f') {
            auto content = content_digest(relative);
            if (!content) {
                return content;
            }
            digest.field(*content);
        }
    }
    return digest.hex();
}

}  // namespace

// Adds every source in order, stopping at the first read error, then hashes what was collected.
Result<std::string> context_digest(const std::filesystem::path& context,
                                   const std::vector<std::string>& sources,
                                   const IgnoreRules& rules) {
    Collector collector(context, rules);
    for (const std::string& source : sources) {
        if (auto added = collector.add_source(source); !added) {
            return std::unexpected(std::move(added.error()));
        }
    }
    return collector.digest(sources);
}

}  // namespace kelvo::builder
