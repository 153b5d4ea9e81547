#include "widgets/directory_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>

#include "kelvo/platform/unicode_text.hpp"
#include "kelvo/platform/utf8.hpp"

namespace kelvo::cli {
namespace fs = std::filesystem;

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// One group of the listing before it is sorted.
struct Group {
    std::vector<std::string> raw_names;
    std::vector<std::string> display_names;
    std::vector<std::string> keys;
};

// The type the directory reports, asking the file system only for links (followed) and
// entries of unknown type; an entry that cannot be examined counts as a file.
bool is_directory(int dir_fd, const dirent& entry) {
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_DIR;
    }
    struct stat status {};
    return ::fstatat(dir_fd, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// Sorts by key without moving the entries themselves, then appends them in that order.
void append_sorted(const fs::path& dir, Group& group, bool is_dir, std::vector<FileEntry>& out) {
    std::vector<std::size_t> order(group.keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {},
                             [&](std::size_t i) -> const std::string& { return group.keys[i]; });
    for (const auto i : order) {
        out.push_back({.name = std::move(group.display_names[i]),
                       .path = dir / group.raw_names[i],
                       .is_dir = is_dir});
    }
}

}  // namespace

std::optional<fs::path> lexical_parent(const fs::path& path) {
    std::string_view text = path.native();
    const auto last = text.find_last_not_of('/');
    if (last == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(0, last + 1);
    const auto slash = text.find_last_of('/');
    if (slash == std::string_view::npos) {
        return fs::path();
    }
    const auto parent_end = text.find_last_not_of('/', slash);
    if (parent_end == std::string_view::npos) {
        return fs::path("/");
    }
    return fs::path(std::string(text.substr(0, parent_end + 1)));
}

std::vector<FileEntry> list_directory(const fs::path& dir) {
    std::vector<FileEntry> entries;
    if (auto parent = lexical_parent(dir)) {
        entries.push_back({.name = "..", .path = std::move(*parent), .is_dir = true});
    }
    const DirHandle handle(::opendir(dir.c_str()));
    if (!handle) {
        return entries;
    }
    Group dirs;
    Group files;
    // A failing read ends the listing: what was read so far is shown.
    while (const dirent* entry = ::readdir(handle.get())) {
        std::string raw_name = entry->d_name;
        if (raw_name.starts_with('.')) {
            continue;
        }
        const bool entry_is_dir = is_directory(::dirfd(handle.get()), *entry);
        std::string name = platform::to_utf8_lossy(raw_name);
        if (entry_is_dir) {
            name += '/';
        }
        Group& group = entry_is_dir ? dirs : files;
        group.keys.push_back(platform::to_lower(name));
        group.display_names.push_back(std::move(name));
        group.raw_names.push_back(std::move(raw_name));
    }
    entries.reserve(entries.size() + dirs.keys.size() + files.keys.size());
    append_sorted(dir, dirs, true, entries);
    append_sorted(dir, files, false, entries);
    return entries;
}

}  // namespace kelvo::cli
