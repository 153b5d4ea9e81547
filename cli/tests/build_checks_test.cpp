// The checks the wizard makes before a build: image names, the format, the target stage and
// the stages it reads them from.

#include "views/build_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "temp_tree.hpp"

namespace kelvo::cli {
namespace {

using testing::TempTree;

// tag_problem returns nothing for an acceptable name, or a message that quotes the name. The
// registry host may hold capitals but the repository path may not. The part after ':' must be 1 to
// 128 allowed characters and must not start with '-'. 256 characters is one over the 255 limit.
TEST(BuildChecks, Tags) {
    const struct {
        std::string tag;
        std::optional<std::string> problem;
    } cases[] = {
        {"web", std::nullopt},
        {"web:1.0", std::nullopt},
        {"my-org/web_app__x:v1_2-rc.3", std::nullopt},
        {"127.0.0.1:5000/team/app:1", std::nullopt},
        {"localhost/app", std::nullopt},
        {"Registry.Example.com/app:Latest", std::nullopt},
        {"Web:1.0", "'Web:1.0': the repository name must be lower-case"},
        {"registry.example.com/Team/app",
         "'registry.example.com/Team/app': the repository name must be lower-case"},
        {"a b", "'a b' is not a valid image name"},
        {"app/", "'app/' is not a valid image name"},
        {"-app", "'-app' is not a valid image name"},
        {"bad_host_/app", "'bad_host_/app' is not a valid image name"},
        {"app:",
         "'app:': the part after ':' must be letters, digits, '_', '.' or '-', at most 128"},
        {"app:-1",
         "'app:-1': the part after ':' must be letters, digits, '_', '.' or '-', at most 128"},
        {"app:" + std::string(129, 'x'),
         "'app:" + std::string(129, 'x') +
             "': the part after ':' must be letters, digits, '_', '.' or '-', at most 128"},
        {"app@sha256:abc", "'app@sha256:abc': a tag cannot hold a digest"},
        {std::string(256, 'a'),
         "'" + std::string(256, 'a') + "': the name is longer than 255 characters"},
    };
    // The tag is printed with any failure, since some tags are hundreds of characters long.
    for (const auto& c : cases) {
        EXPECT_EQ(tag_problem(c.tag), c.problem) << c.tag;
    }
}

// Only the exact lower-case words pass, so "OCI" is refused like any other word.
TEST(BuildChecks, Format) {
    EXPECT_EQ(format_problem("oci"), std::nullopt);
    EXPECT_EQ(format_problem("docker"), std::nullopt);
    EXPECT_EQ(format_problem("OCI"), "'OCI' is not a format: oci or docker");
    EXPECT_EQ(format_problem("tar"), "'tar' is not a format: oci or docker");
}

TEST(BuildChecks, TargetAgainstTheStagesOfEachKindOfSource) {
    TempTree tree;
    // A named stage followed by an unnamed one. The unnamed stage is addressed by its index, "1",
    // and is listed that way in messages.
    tree.file("Dockerfile", "FROM scratch AS builder\nFROM scratch\n");
    // KImagefile stages keep their file order, so messages list deps before app.
    tree.file("app.KImagefile", "stages:\n  deps:\n    base: scratch\n  app:\n    base: scratch\n");
    // FROM with no image, so this directory's stages cannot be read.
    tree.file("broken/Dockerfile", "FROM\n");
    // Arguments: the context directory, an optional build-file path and an optional runtime.
    const auto dockerfile = source_stages(tree.root(), tree.root() / "Dockerfile", std::nullopt);
    const auto kimagefile =
        source_stages(tree.root(), tree.root() / "app.KImagefile", std::nullopt);
    // The directory's own Dockerfile, as the builder would find it.
    const auto directory = source_stages(tree.root(), std::nullopt, std::nullopt);
    // No file is given, only the Go runtime; its stages include "builder".
    const auto go = source_stages(tree.root(), std::nullopt, builder::Runtime::Go);
    // Checked before the dereferences below.
    ASSERT_TRUE(dockerfile && kimagefile && directory && go);
    EXPECT_EQ(*directory, *dockerfile);

    const struct {
        const std::vector<builder::Stage>& stages;
        std::string target;
        std::optional<std::string> problem;
    } cases[] = {
        {*dockerfile, "builder", std::nullopt},
        {*dockerfile, "1", std::nullopt},
        {*dockerfile, "Builder", "No stage 'Builder' in the build file (stages: builder, 1)"},
        {*dockerfile, "2", "No stage '2' in the build file (stages: builder, 1)"},
        {*kimagefile, "app", std::nullopt},
        {*kimagefile, "web", "No stage 'web' in the build file (stages: deps, app)"},
        {*go, "builder", std::nullopt},
    };
    // Names match case-sensitively, so "Builder" fails against "builder", and index 2 fails where
    // only 0 and 1 exist.
    for (const auto& c : cases) {
        EXPECT_EQ(target_problem(c.target, c.stages), c.problem) << c.target;
    }
    // Unreadable sources leave the target to the build.
    EXPECT_EQ(source_stages(tree.root() / "broken", std::nullopt, std::nullopt), std::nullopt);
    // A directory that does not exist gives no stages either, so the target check is skipped.
    EXPECT_EQ(source_stages(tree.root() / "missing", std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace kelvo::cli
