#pragma once
// Builds with the installed buildah: an offline base image, a build context, and ways to look
// at what a build left in buildah's storage. Everything is named with one id per test, and
// everything carrying it is removed at the end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <kelvo/platform/subprocess.hpp>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/scoped_env.hpp"
#include "../support/temp_dir.hpp"
#include "kelvo/builder/image_builder.hpp"

namespace kelvo::builder::real_test {

struct Ran {
    std::string out;
    std::string err;
    int exit_code = -1;
};

inline Ran run(const std::string& program, std::vector<std::string> args) {
    auto process = platform::Subprocess::spawn({.program = program, .args = std::move(args)});
    if (!process) {
        return {.out = "", .err = process.error().describe(), .exit_code = -1};
    }
    auto collected = std::move(*process).collect();
    if (!collected) {
        return {.out = "", .err = collected.error().describe(), .exit_code = -1};
    }
    return {.out = collected->out, .err = collected->err, .exit_code = collected->exit_code};
}

inline Ran buildah(std::vector<std::string> args) {
    return run("buildah", std::move(args));
}

// The lines of `buildah <args> --format <format>`.
inline std::vector<std::string> listed(std::vector<std::string> args, const std::string& format) {
    args.push_back("--format");
    args.push_back(format);
    // buildah fails a listing now and then when another process removes a container at that
    // moment ("container not known"); tests run in parallel, so ask again.
    Ran ran = buildah(args);
    for (int attempt = 0; attempt < 5 && ran.exit_code != 0; ++attempt) {
        ran = buildah(args);
    }
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    std::vector<std::string> lines;
    std::istringstream text(ran.out);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> containers_named_with(const std::string& id) {
    std::vector<std::string> found;
    for (std::string& name : listed({"containers", "--all"}, "{{.ContainerName}}")) {
        if (name.find(id) != std::string::npos) {
            found.push_back(std::move(name));
        }
    }
    return found;
}

// "localhost/name:tag" for every image whose name holds `id`.
inline std::vector<std::string> images_named_with(const std::string& id) {
    std::vector<std::string> found;
    for (std::string& name : listed({"images"}, "{{.Name}}:{{.Tag}}")) {
        if (name.find(id) != std::string::npos) {
            found.push_back(std::move(name));
        }
    }
    return found;
}

inline nlohmann::json inspect_image(const std::string& image) {
    const Ran ran = buildah({"inspect", "--type", "image", image});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    return nlohmann::json::parse(ran.out, nullptr, false);
}

// An image's files, read through a container mounted on the host (we run as root).
class MountedImage {
  public:
    explicit MountedImage(const std::string& image) {
        const Ran from = buildah({"from", image});
        EXPECT_EQ(from.exit_code, 0) << from.err;
        container_ = from.out.substr(0, from.out.find('\n'));
        const Ran mount = buildah({"mount", container_});
        EXPECT_EQ(mount.exit_code, 0) << mount.err;
        root_ = mount.out.substr(0, mount.out.find('\n'));
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;
    ~MountedImage() {
        buildah({"umount", container_});
        buildah({"rm", container_});
    }

    std::string read(const std::filesystem::path& inside) const {
        return test_support::read_text(root_ / inside.relative_path());
    }
    // Where the image's root is on the host.
    const std::filesystem::path& root() const { return root_; }

  private:
    std::string container_;
    std::filesystem::path root_;
};

// Lower-case letters and digits, so that it fits in image and stage names.
inline std::string unique_id() {
    std::random_device random;
    return "k" + std::to_string(::getpid()) + "x" + std::to_string(random() % 1'000'000);
}

struct BuildRecord {
    Result<BuildResult> result;
    std::vector<BuildEvent> events;
};

// A base image of scratch and the static busybox, a context directory, and chroot isolation
// (no OCI runtime needed). Whatever carries the test's id is removed afterwards.
class RealBuild : public testing::Test {
  protected:
    RealBuild() {
        env_.set("BUILDAH_ISOLATION", "chroot");
        const Ran made = run(std::string(KELVO_SOURCE_DIR) + "/tests/support/make-base-image",
                             {"kelvo-test-base-" + id_});
        EXPECT_EQ(made.exit_code, 0) << "cannot make the base image: " << made.err;
    }
    ~RealBuild() override {
        for (const std::string& container : containers_named_with(id_)) {
            buildah({"rm", container});
        }
        for (const std::string& image : images_named_with(id_)) {
            buildah({"rmi", "--force", image});
        }
    }

    // The base image as a Dockerfile names it.
    std::string base() const { return "localhost/kelvo-test-base-" + id_; }
    const std::string& id() const { return id_; }
    const std::filesystem::path& context() const { return context_.path(); }
    void write(const std::filesystem::path& relative, std::string_view text) const {
        context_.write(relative, text);
    }

    BuildRecord build(const std::function<ImageBuilder(ImageBuilder)>& configure) {
        auto created = ImageBuilder::create(context());
        if (!created) {
            ADD_FAILURE() << created.error().message();
            return {.result = std::unexpected(created.error()), .events = {}};
        }
        auto [sender, receiver] = platform::make_channel<BuildEvent>();
        auto result = configure(std::move(*created).event_sender(std::move(sender))).build();
        std::vector<BuildEvent> events;
        while (auto event = receiver.try_recv()) {
            events.push_back(std::move(*event));
        }
        return {.result = std::move(result), .events = std::move(events)};
    }

    // What a build must not leave behind: its containers and its intermediate images.
    void expect_no_leftovers() const {
        EXPECT_EQ(containers_named_with(id_), std::vector<std::string>{});
        std::vector<std::string> intermediate;
        for (const std::string& image : images_named_with(id_)) {
            if (image.find("kelvo-build-stage-") != std::string::npos) {
                intermediate.push_back(image);
            }
        }
        EXPECT_EQ(intermediate, std::vector<std::string>{});
    }

  private:
    std::string id_ = unique_id();
    test_support::ScopedEnv env_;
    test_support::TempDir context_;
};

}  // namespace kelvo::builder::real_test
