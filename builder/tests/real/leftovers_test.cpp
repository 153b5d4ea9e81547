// What a build leaves in buildah's storage, whatever its outcome: nothing of its own but the
// final image it committed. The builds run on a private storage, so every container and image
// in it can be counted without minding other builds on this machine; a wrapper where
// discovery looks first makes a chosen buildah call fail as buildah would.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

namespace fs = std::filesystem;

bool mounted_under(const fs::path& dir) {
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        if (line.find(dir.string()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// buildah's storage in a directory of its own for the test's lifetime, through the
// configuration file that every buildah started meanwhile reads. A base class, so that it is
// in place before RealBuild makes the base image.
class PrivateStorage {
  protected:
    PrivateStorage() {
        std::string name = (fs::temp_directory_path() / "kelvo-storage-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << name;
        }
        dir_ = name;
        // vfs works on any file system under the temporary directory.
        std::ofstream(dir_ / "storage.conf") << fmt::format(
            "[storage]\ndriver = \"vfs\"\ngraphroot = \"{0}/graph\"\n"
            "runroot = \"{0}/run\"\n",
            dir_.string());
        env_.set("CONTAINERS_STORAGE_CONF", (dir_ / "storage.conf").string());
    }
    PrivateStorage(const PrivateStorage&) = delete;
    PrivateStorage& operator=(const PrivateStorage&) = delete;
    ~PrivateStorage() {
        buildah({"rm", "--all"});
        buildah({"rmi", "--all", "--force"});
        // A run cut short can leave the host's /dev or /proc bound inside a container.
        if (mounted_under(dir_)) {
            ADD_FAILURE() << "something is still mounted under " << dir_ << "; left in place";
            return;
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

  private:
    fs::path dir_;
    test_support::ScopedEnv env_;
};

struct Storage {
    std::set<std::string> containers;
    std::multiset<std::string> images;  // "name:tag", "<none>:<none>" for an untagged one
    bool operator==(const Storage&) const = default;
};

Storage storage_now() {
    const auto containers = listed({"containers", "--all"}, "{{.ContainerName}}");
    const auto images = listed({"images", "--all"}, "{{.Name}}:{{.Tag}}");
    return {.containers = {containers.begin(), containers.end()},
            .images = {images.begin(), images.end()}};
}

void PrintTo(const Storage& storage, std::ostream* out) {
    *out << "containers {" << fmt::format("{}", fmt::join(storage.containers, ", ")) << "} images {"
         << fmt::format("{}", fmt::join(storage.images, ", ")) << "}";
}

// A multi-stage build in the shape that makes the most temporaries: a named stage committed
// as an intermediate image, copied from by the last stage; two containers in all.
// The last stage starts from the first (an intermediate image) and copies from it (its kept
// container).
constexpr std::string_view kDockerfile = R"(FROM {base} AS first{id}
RUN echo one > /one
FROM first{id}
COPY --from=first{id} /one /two
RUN {last_run}
)";

struct Outcome {
    const char* name;
    const char* last_run;
    // The buildah call made to fail (a glob over its arguments); empty for none.
    const char* failing_call;
    // What the build's error names: the failed command's start and its exit code.
    const char* failed_command;
    int exit_code;
    // Of the tags ":one" and ":two", those the storage keeps afterwards.
    std::vector<std::string> kept;
};

class BuildLeftovers : public PrivateStorage, public RealBuild {
  protected:
    BuildLeftovers() {
        const fs::path wrapper = home_.path() / ".kelvo/bin/buildah";
        fs::create_directories(wrapper.parent_path());
        fs::copy_file(fs::path(KELVO_SOURCE_DIR) / "builder/tests/real/buildah-failing-on",
                      wrapper);
        env_.set("HOME", home_.path().string());
    }

    std::string tag(std::string_view suffix) const {
        return fmt::format("localhost/kelvo-test-{}:{}", id(), suffix);
    }

  private:
    test_support::TempDir home_;
    test_support::ScopedEnv env_;
};

TEST_F(BuildLeftovers, EveryOutcomeLeavesOnlyTheCommittedImage) {
    const Outcome outcomes[] = {
        {"success", "true", "", "", 0, {"one", "two"}},
        {"failing RUN", "exit 3", "", "buildah run", 3, {}},
        {"failing intermediate commit",
         "true",
         "commit * kelvo-build-stage-*",
         "buildah commit",
         125,
         {}},
        {"failing final commit", "true", "commit *:one", "buildah commit", 125, {}},
        // The image is committed under its first tag before the others are applied; the
        // build fails, but what it made is the user's image, not a temporary.
        {"failing tag", "true", "tag *", "buildah tag", 125, {"one"}},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        test_support::ScopedEnv failing;
        failing.set("KELVO_FAIL_CALL", outcome.failing_call);
        write("Dockerfile",
              fmt::format(fmt::runtime(kDockerfile), fmt::arg("base", base()), fmt::arg("id", id()),
                          fmt::arg("last_run", outcome.last_run)));
        const Storage before = storage_now();

        const BuildRecord record =
            build([&](ImageBuilder b) { return std::move(b).tag(tag("one")).tag(tag("two")); });

        if (outcome.exit_code == 0) {
            EXPECT_TRUE(record.result) << record.result.error().message();
        } else if (record.result) {
            ADD_FAILURE() << "the build succeeded";
        } else {
            const auto* failure = record.result.error().get_if<BuildError::BuildahExecution>();
            ASSERT_NE(failure, nullptr) << record.result.error().message();
            EXPECT_TRUE(failure->command.starts_with(outcome.failed_command)) << failure->command;
            EXPECT_EQ(failure->exit_code, outcome.exit_code);
        }
        Storage expected = before;
        for (const std::string& suffix : outcome.kept) {
            expected.images.insert(tag(suffix));
        }
        EXPECT_EQ(storage_now(), expected);

        for (const std::string& suffix : outcome.kept) {
            buildah({"rmi", tag(suffix)});
        }
    }
}

}  // namespace
}  // namespace kelvo::builder::real_test
