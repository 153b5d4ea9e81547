/*
 * Remembers each buildah program's version, keyed by its path and a stamp of device, inode, size
 * and change time, so a replaced or rewritten file misses. known_version checks a process-wide map
 * first, then a tab-separated file under XDG_CACHE_HOME or HOME/.cache, copying a file hit into
 * the map. remember_version always updates the map, then rewrites the file with that program's old
 * line and lines for vanished programs dropped, the new line appended and only the newest entries
 * kept. One mutex serializes both within a process; separate processes each rewrite the whole
 * file, and the last rename wins.
 */
#include "version_cache.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace kelvo::builder::buildah {

namespace {

using std::filesystem::path;

// Enough for the buildah of the system and a few of one's own; the oldest go first.
constexpr std::size_t kMaxEntries = 16;

// Changes whenever the file is replaced or written to.
std::optional<std::string> file_stamp(const path& program) {
    // stat follows symbolic links, so the stamp describes the target file while the key stays the
    // path as given.
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return fmt::format("{}:{}:{}:{}.{}", info.st_dev, info.st_ino, info.st_size,
                       info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
}

std::optional<path> cache_file() {
    // Only absolute values are used; an empty or relative setting is passed over.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
        return path(cache) / "kelvo" / "buildah-versions";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return path(home) / ".cache" / "kelvo" / "buildah-versions";
    }
    return std::nullopt;
}

// A line: the stamp, the version and the program's path, separated by tabs.
struct Entry {
    std::string stamp;
    std::string version;
    std::string program;
};

std::vector<Entry> read_entries(const path& file) {
    std::vector<Entry> entries;
    std::ifstream in(file);
    // Lines with fewer than two tabs are skipped; the third field runs to the end of the line.
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find('\t');
        const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        entries.push_back({.stamp = line.substr(0, first),
                           .version = line.substr(first + 1, second - first - 1),
                           .program = line.substr(second + 1)});
    }
    return entries;
}

void write_entries(const path& file, const std::vector<Entry>& entries) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return;
    }
    // A whole new file put in place at once: a reader never sees half of one.
    path temporary = file;
    // The process id keeps two processes from writing the same temporary file.
    temporary += fmt::format(".{}", ::getpid());
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const Entry& entry : entries) {
            out << entry.stamp << '\t' << entry.version << '\t' << entry.program << '\n';
        }
        out.flush();
        // The stream state after flush tells whether every write succeeded; on failure the
        // temporary is removed and the old cache file stays untouched.
        written = static_cast<bool>(out);
    }
    if (written) {
        std::filesystem::rename(temporary, file, error);
    }
    if (!written || error) {
        std::filesystem::remove(temporary, error);
    }
}

std::mutex mutex;
// By program: its stamp and version.
std::map<path, std::pair<std::string, std::string>> in_memory;

}  // namespace

std::optional<std::string> known_version(const path& program) {
    const auto stamp = file_stamp(program);
    if (!stamp) {
        return std::nullopt;
    }
    const std::scoped_lock lock(mutex);
    if (const auto found = in_memory.find(program);
        found != in_memory.end() && found->second.first == *stamp) {
        return found->second.second;
    }
    const auto file = cache_file();
    if (!file) {
        return std::nullopt;
    }
    for (Entry& entry : read_entries(*file)) {
        // Paths are compared as exact strings, so two spellings of one file are separate entries.
        if (entry.program == program.string() && entry.stamp == *stamp) {
            in_memory.insert_or_assign(program, std::pair(*stamp, entry.version));
            return std::move(entry.version);
        }
    }
    return std::nullopt;
}

void remember_version(const path& program, const std::string& version) {
    const auto stamp = file_stamp(program);
    if (!stamp) {
        return;
    }
    const std::scoped_lock lock(mutex);
    in_memory.insert_or_assign(program, std::pair(*stamp, version));
    const auto file = cache_file();
    // A tab or newline would break the line format, so such a program or version stays only in
    // memory.
    const auto unfit = [](const std::string& text) {
        return text.find_first_of("\t\n") != std::string::npos;
    };
    if (!file || unfit(program.string()) || unfit(version)) {
        return;
    }
    std::vector<Entry> entries = read_entries(*file);
    std::erase_if(entries, [&](const Entry& entry) {
        std::error_code error;
        // exists reports false on error, so an entry whose program cannot be checked is dropped as
        // well.
        return entry.program == program.string() || !std::filesystem::exists(entry.program, error);
    });
    entries.push_back({.stamp = *stamp, .version = version, .program = program.string()});
    // New entries go last, so trimming from the front drops the oldest: with 18 entries, the first
    // 2 go.
    if (entries.size() > kMaxEntries) {
        entries.erase(entries.begin(),
                      entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kMaxEntries));
    }
    write_entries(*file, entries);
}

}  // namespace kelvo::builder::buildah
