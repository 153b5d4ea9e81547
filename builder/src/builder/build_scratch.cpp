// The build's private directory.

#include "build_scratch.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "kelvo/builder/buildah/translate.hpp"

namespace kelvo::builder {

namespace {

// Fails when the path already exists or its parent is missing, and the errno of whichever call
// failed becomes the error.
Result<void> make_directory(const std::filesystem::path& path) {
    // 0755 whatever the umask: buildah gives a working directory it creates these modes.
    if (::mkdir(path.c_str(), 0755) != 0 || ::chmod(path.c_str(), 0755) != 0) {
        return std::unexpected(BuildError::from_errno(errno));
    }
    return {};
}

}  // namespace

// Makes a fresh directory under the system temporary directory, then the empty directory inside
// it. If the second step fails, the local `scratch` is destroyed on return and removes the first.
Result<BuildScratch> BuildScratch::create() {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) {
        return std::unexpected(BuildError::Io{IoError::from_error_code(error)});
    }
    std::string name = (temp / "kelvo-build-XXXXXX").string();
    // mkdtemp replaces the six X's in `name` in place with unique characters and creates the
    // directory with mode 0700, so `name` then holds the real path.
    if (::mkdtemp(name.data()) == nullptr) {
        return std::unexpected(BuildError::from_errno(errno));
    }
    BuildScratch scratch{std::filesystem::path(std::move(name))};
    if (auto made = make_directory(buildah::empty_directory(scratch.path_)); !made) {
        return std::unexpected(std::move(made.error()));
    }
    return scratch;
}

// The moved-from object is left with an empty path, so its destructor skips removal and the
// directory is removed only once.
BuildScratch::BuildScratch(BuildScratch&& other) noexcept : path_(std::exchange(other.path_, {})) {}

BuildScratch::~BuildScratch() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

Result<void> BuildScratch::write_heredocs(const std::vector<HeredocFile>& files) const {
    const std::filesystem::path directory = buildah::heredoc_directory(path_);
    std::error_code error;
    // Clearing the whole directory drops the previous instruction's files and lets make_directory
    // succeed, since mkdir fails on an existing directory.
    std::filesystem::remove_all(directory, error);
    if (auto made = make_directory(directory); !made) {
        return made;
    }
    for (const HeredocFile& file : files) {
        // The name is a delimiter word; it must stay a plain file name inside the directory.
        const std::filesystem::path name(file.name);
        // For example "a/b" and "/x" have a parent path and are refused, and so is "..";
        // "notes.txt" is accepted.
        if (name.has_parent_path() || file.name == "." || file.name == ".." || file.name.empty()) {
            return std::unexpected(BuildError::InvalidInstruction{
                .instruction = "COPY", .reason = "heredoc name is not a file name: " + file.name});
        }
        std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
        out << file.body;
        out.close();
        if (!out) {
            return std::unexpected(BuildError::Io{
                IoError::with_message("cannot write heredoc file " + (directory / name).string())});
        }
        ::chmod((directory / name).c_str(), 0644);
    }
    return {};
}

Result<std::filesystem::path> BuildScratch::write_ignore_file(
    const std::optional<std::filesystem::path>& base,
    const std::vector<std::string>& excluded) const {
    // The file has a fixed name inside the scratch directory, so each call overwrites the one
    // before.
    const std::filesystem::path file = path_ / "ignore";
    std::string text;
    if (base) {
        std::ifstream in(*base, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Ends the base's last line so that the first excluded pattern starts its own line: base
        // text "a/b" with excluded {"c"} gives the lines "a/b" and "c".
        if (!text.empty() && !text.ends_with('\n')) {
            text += '\n';
        }
    }
    for (const std::string& pattern : excluded) {
        text += pattern + '\n';
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        return std::unexpected(
            BuildError::Io{IoError::with_message("cannot write ignore file " + file.string())});
    }
    return file;
}

}  // namespace kelvo::builder
