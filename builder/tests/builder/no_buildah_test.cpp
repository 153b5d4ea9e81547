// A machine without buildah: the user is told how to install it.

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "../support/temp_dir.hpp"
#include "kelvo/builder/buildah/install_guidance.hpp"
#include "kelvo/builder/image_builder.hpp"

namespace kelvo::builder {
namespace {

constexpr std::string_view kCannotHide = "cannot hide buildah";

// In a child with a mount namespace of its own, every fixed place buildah could be found is
// covered by /dev/null (not a regular file, so skipped) and the command search path is empty.
// The child reports what ImageBuilder::create said.
std::string create_without_buildah(const std::filesystem::path& home) {
    std::array<int, 2> pipe_fds{};
    if (::pipe(pipe_fds.data()) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string text;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            text = kCannotHide;
        }
        for (const char* place : {"/usr/bin/buildah", "/usr/local/bin/buildah", "/bin/buildah",
                                  "/usr/local/lib/kelvo/buildah"}) {
            if (text.empty() && ::access(place, F_OK) == 0 &&
                ::mount("/dev/null", place, nullptr, MS_BIND, nullptr) != 0) {
                text = kCannotHide;
            }
        }
        if (text.empty()) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("PATH", "", 1);
            const auto created = ImageBuilder::create(home);
            text = created ? "created" : created.error().message();
        }
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    std::array<char, 4096> chunk{};
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk.data(), chunk.size())) > 0;) {
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

TEST(NoBuildah, CreatingABuilderFailsWithTheInstallGuidance) {
    test_support::TempDir home;
    const std::string message = create_without_buildah(home.path());
    if (message == kCannotHide) {
        GTEST_SKIP() << "needs a mount namespace of its own to hide the installed buildah";
    }
    EXPECT_EQ(message, "Buildah not found: Buildah not found. " + buildah::install_instructions());
}

}  // namespace
}  // namespace kelvo::builder
