/*
 * Makes a temporary directory and a base image named with a per-process id, and writes
 * build-context files under that directory. Construction only goes through `create`, which builds
 * the base image before handing the workspace out. The destructor removes every buildah container
 * and image whose listed name contains the id, then deletes the directory.
 */
#include "bench_workspace.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "child_process.hpp"

namespace kelvo::bench {

namespace {

// Lower-case letters and digits only, so that it fits in image and stage names.
std::string unique_id() {
    std::random_device random;
    // Gives "k", the process id, "x" and a random number below one million, such as "k4321x58".
    return fmt::format("k{}x{}", ::getpid(), random() % 1'000'000);
}

// The lines of a `buildah` listing that mention `id`.
std::vector<std::string> listed_with(std::vector<std::string> args, const std::string& id) {
    // The exit status is not checked; only the lines of standard output are searched.
    const Finished listing = run_captured("buildah", std::move(args));
    std::vector<std::string> found;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(id) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace

std::expected<std::unique_ptr<BenchWorkspace>, std::string> BenchWorkspace::create() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-bench-XXXXXX").string();
    // `mkdtemp` replaces the XXXXXX in place, so `pattern` then holds the path of the directory
    // that was made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::unexpected(fmt::format("cannot make a directory like {}", pattern));
    }
    // Plain `new` because the constructor is private and `std::make_unique` cannot reach it.
    std::unique_ptr<BenchWorkspace> workspace(new BenchWorkspace(unique_id(), pattern));
    const Finished made =
        run_captured(std::string(KELVO_SOURCE_DIR) + "/tests/support/make-base-image",
                     {workspace->name("base")});
    // Returning here destroys the workspace, so its destructor removes the directory and anything
    // already named with the id.
    if (!made.succeeded()) {
        return std::unexpected("cannot make the base image: " + made.err);
    }
    return workspace;
}

BenchWorkspace::BenchWorkspace(std::string id, std::filesystem::path root)
    : id_(std::move(id)), root_(std::move(root)) {}

BenchWorkspace::~BenchWorkspace() {
    // Containers go first, so that no image is still in use by one of them when `rmi` runs.
    for (const std::string& container :
         listed_with({"containers", "--all", "--format", "{{.ContainerName}}"}, id_)) {
        run_captured("buildah", {"rm", container});
    }
    for (const std::string& image :
         listed_with({"images", "--format", "{{.Name}}:{{.Tag}}"}, id_)) {
        run_captured("buildah", {"rmi", "--force", image});
    }
    // Errors are ignored because a destructor has no way to report them.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string BenchWorkspace::name(std::string_view what) const {
    return fmt::format("kelvo-bench-{}-{}", what, id_);
}

std::string BenchWorkspace::base_image() const {
    return "localhost/" + name("base");
}

std::expected<std::filesystem::path, std::string> BenchWorkspace::context(
    std::string_view directory, const ContextFiles& files) const {
    const std::filesystem::path context = root_ / directory;
    // Each relative path is joined under `root_ / directory`, with its parent directories made; an
    // existing file is overwritten, and after a failure the files before it stay written.
    for (const auto& [relative, text] : files) {
        const std::filesystem::path file = context / relative;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream out(file, std::ios::binary);
        out << text;
        if (error || !out.flush()) {
            return std::unexpected(fmt::format("cannot write {}", file.string()));
        }
    }
    return context;
}

}  // namespace kelvo::bench
