// Mount points that buildah run creates and leaves behind.

#include "mount_points.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder {

namespace {

std::string target_of(const RunMount& mount) {
    return std::visit([](const auto& kind) { return kind.target; }, mount.kind);
}

enum class Entry { Missing, Directory, Other, Link };

Entry entry_at(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return Entry::Missing;
    }
    if (S_ISLNK(status.st_mode)) {
        return Entry::Link;
    }
    return S_ISDIR(status.st_mode) ? Entry::Directory : Entry::Other;
}

// Only what is empty goes: a directory rmdir accepts, or a regular file of no bytes.
bool remove_if_empty(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        return ::rmdir(path.c_str()) == 0;
    }
    return S_ISREG(status.st_mode) && status.st_size == 0 && ::unlink(path.c_str()) == 0;
}

// Whether every component below `rootfs` up to `path` is a plain entry: a RUN may have put a
// symbolic link where a mount point was, and the host must never be touched through it.
bool without_links(const std::filesystem::path& rootfs, const std::filesystem::path& path) {
    std::filesystem::path walked = rootfs;
    for (const auto& component : path.lexically_relative(rootfs)) {
        walked /= component;
        if (entry_at(walked) == Entry::Link) {
            return false;
        }
    }
    return true;
}

}  // namespace

CreatedMountPoints::CreatedMountPoints(std::filesystem::path rootfs, const RunInstruction& run)
    : rootfs_(std::move(rootfs)) {
    for (const RunMount& mount : run.mounts) {
        const std::filesystem::path target =
            std::filesystem::path(target_of(mount)).lexically_normal().relative_path();
        if (target.empty() || *target.begin() == "..") {
            continue;
        }
        std::filesystem::path walked = rootfs_;
        for (const auto& component : target) {
            walked /= component;
            const Entry entry = entry_at(walked);
            if (entry == Entry::Link) {
                break;
            }
            if (entry == Entry::Missing) {
                created_.push_back({.first_missing = walked, .target = rootfs_ / target});
                break;
            }
        }
    }
}

void CreatedMountPoints::remove() const {
    for (auto created = created_.rbegin(); created != created_.rend(); ++created) {
        std::filesystem::path path = created->target;
        if (!without_links(rootfs_, path)) {
            continue;
        }
        while (remove_if_empty(path) && path != created->first_missing) {
            path = path.parent_path();
        }
    }
}

}  // namespace kelvo::builder
