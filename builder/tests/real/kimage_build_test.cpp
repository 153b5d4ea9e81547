// KImagefile builds with the real buildah: cache mounts and a base built by a nested build.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

TEST_F(RealBuild, KImagefileWithCacheMountAndNestedBuild) {
    const std::string deps = "deps" + id();
    write("deps/Dockerfile", "FROM " + base() + "\nRUN echo nested > /nested.txt\n");
    write("KImagefile",
          fmt::format(R"(version: "1"
stages:
  {deps}:
    build: ./deps
    steps:
      - run: echo stage > /stage.txt
  app{id}:
    base: {base}
    workdir: /app
    steps:
      - run: echo cached > /cache/x && cp /cache/x /app/cached.txt
        cache:
          - target: /cache
            id: kelvo-test-{id}
      - copy: [/nested.txt, /stage.txt]
        from: {deps}
        to: /app/
cmd: [cat, /app/nested.txt]
healthcheck:
  cmd: cat /app/nested.txt
  interval: 1m 30s
  retries: 3
)",
                      fmt::arg("deps", deps), fmt::arg("id", id()), fmt::arg("base", base())));
    const std::string tag = "localhost/kelvo-test-" + id() + ":k";
    // The health check only exists in the docker format.
    const BuildRecord record =
        build([&](ImageBuilder b) { return std::move(b).tag(tag).format("docker"); });
    ASSERT_TRUE(record.result) << record.result.error().message();

    // The events are the outer build's: the nested one reports nothing.
    ASSERT_GE(record.events.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<BuildPlanned>(record.events[0]));
    const auto* first = std::get_if<StageStarted>(&record.events[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->base_image.starts_with("localhost/kelvo-build-dep-" + deps + ":"))
        << first->base_image;

    const nlohmann::json config = inspect_image(tag)["Docker"]["config"];
    EXPECT_EQ(config["Cmd"], nlohmann::json::array({"cat", "/app/nested.txt"}));
    EXPECT_EQ(config["Healthcheck"]["Test"],
              nlohmann::json::array({"CMD-SHELL", "cat /app/nested.txt"}));
    EXPECT_EQ(config["Healthcheck"]["Interval"], 90'000'000'000);
    EXPECT_EQ(config["Healthcheck"]["Retries"], 3);
    {
        const MountedImage files(tag);
        EXPECT_EQ(files.read("/app/cached.txt"), "cached\n");
        EXPECT_EQ(files.read("/app/nested.txt"), "nested\n");
        EXPECT_EQ(files.read("/app/stage.txt"), "stage\n");
        // The cache stays out of the image.
        EXPECT_EQ(files.read("/cache/x"), "");
    }
    expect_no_leftovers();
    // The nested build's image is kept for the next build.
    const auto nested = images_named_with("kelvo-build-dep-" + deps);
    EXPECT_EQ(nested.size(), 1u);
}

}  // namespace
}  // namespace kelvo::builder::real_test
