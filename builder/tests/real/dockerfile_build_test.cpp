// Dockerfile builds with the real buildah: the image holds what the file says, and nothing of
// the build stays behind.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

// Runs the build from another directory, so that nothing can find the context's files
// relative to our own working directory.
class ElsewhereCwd {
  public:
    // Saves the current directory and moves into directory. The destructor moves back, and copying
    // is deleted so the move back happens only once.
    explicit ElsewhereCwd(const std::filesystem::path& directory)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ElsewhereCwd(const ElsewhereCwd&) = delete;
    ElsewhereCwd& operator=(const ElsewhereCwd&) = delete;
    ~ElsewhereCwd() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

// The Output events, in the order the build emitted them.
std::vector<Output> outputs(const std::vector<BuildEvent>& events) {
    std::vector<Output> lines;
    for (const BuildEvent& event : events) {
        if (const auto* output = std::get_if<Output>(&event)) {
            lines.push_back(*output);
        }
    }
    return lines;
}

// Three stages: a named builder, a named second stage, and a final stage that copies from the
// first by name and from the second by index 1.
TEST_F(RealBuild, MultiStageDockerfileGivesTheImageItDescribes) {
    // Upper case in a stage name is fine in a Dockerfile but not in an image name.
    const std::string builder = "Builder" + id();
    const std::string second = "s" + id();
    write("hello.txt", "hello from the context\n");
    write("Dockerfile", fmt::format(R"(FROM {base} AS {builder}
WORKDIR /src
COPY hello.txt ./
RUN cp hello.txt out.txt && echo to-stdout && echo to-stderr >&2
FROM {base} AS {second}
RUN mkdir -p /data && echo second > /data/two.txt
FROM {base}
WORKDIR /app
COPY --from={builder} /src/out.txt ./from-name.txt
COPY --from=1 /data/two.txt ./from-index.txt
ENV GREETING="hello world"
LABEL org.example.run={id}
EXPOSE 8080/udp
USER nobody
ENTRYPOINT ["/bin/cat"]
CMD ["/app/from-name.txt"]
HEALTHCHECK CMD cat /app/from-name.txt
)",
                                    fmt::arg("base", base()), fmt::arg("builder", builder),
                                    fmt::arg("second", second), fmt::arg("id", id())));
    const std::string tag1 = "localhost/kelvo-test-" + id() + ":1";
    const std::string tag2 = "localhost/kelvo-test-" + id() + ":2";

    test_support::TempDir elsewhere;
    // The lambda is called at once, so the working directory is restored before any assertion
    // runs.
    const BuildRecord record = [&] {
        const ElsewhereCwd cwd(elsewhere.path());
        // The health check only exists in the docker format.
        return build([&](ImageBuilder b) {
            // Two tags, the docker format and a size report.
            return std::move(b).tag(tag1).tag(tag2).format("docker").report_size(true);
        });
    }();
    ASSERT_TRUE(record.result) << record.result.error().message();
    // The tags come back in the order they were given.
    EXPECT_EQ(record.result->tags, (std::vector<std::string>{tag1, tag2}));
    ASSERT_FALSE(record.events.empty());
    // buildah's own way of showing a size, such as "2.34 KB".
    ASSERT_TRUE(record.result->size);
    EXPECT_TRUE(std::regex_match(*record.result->size, std::regex(R"([0-9.]+ [KMGT]?B)")))
        << *record.result->size;
    // The last event repeats the result: the same image ID, both tags and the size.
    EXPECT_EQ(record.events.back(), BuildEvent(BuildComplete{.image_id = record.result->image_id,
                                                             .images = {tag1, tag2},
                                                             .size = record.result->size}));
    const auto lines = outputs(record.events);
    // The flag in Output marks stderr: false for the stdout line, true for the stderr line.
    EXPECT_NE(std::ranges::find(lines, Output{"to-stdout", false}), lines.end());
    EXPECT_NE(std::ranges::find(lines, Output{"to-stderr", true}), lines.end());

    const nlohmann::json image = inspect_image(tag1);
    // Both tags resolve to the image ID the build returned.
    EXPECT_EQ(image["FromImageID"], record.result->image_id);
    EXPECT_EQ(inspect_image(tag2)["FromImageID"], record.result->image_id);
    const nlohmann::json& config = image["Docker"]["config"];
    EXPECT_NE(std::ranges::find(config["Env"], "GREETING=hello world"), config["Env"].end());
    EXPECT_EQ(config["Labels"]["org.example.run"], id());
    EXPECT_TRUE(config["ExposedPorts"].contains("8080/udp")) << config["ExposedPorts"];
    EXPECT_EQ(config["User"], "nobody");
    EXPECT_EQ(config["WorkingDir"], "/app");
    EXPECT_EQ(config["Entrypoint"], nlohmann::json::array({"/bin/cat"}));
    EXPECT_EQ(config["Cmd"], nlohmann::json::array({"/app/from-name.txt"}));
    // A shell-form check runs through the shell, as its text is written.
    EXPECT_EQ(config["Healthcheck"]["Test"],
              nlohmann::json::array({"CMD-SHELL", "cat /app/from-name.txt"}));

    // Image-history tools show the steps that made the image.
    std::string history;
    // created_by may be missing from an entry; value() then gives an empty string.
    for (const nlohmann::json& entry : image["OCIv1"]["history"]) {
        history += entry.value("created_by", "") + "\n";
    }
    EXPECT_NE(history.find("COPY"), std::string::npos) << history;
    EXPECT_NE(history.find("ENV GREETING=hello world"), std::string::npos) << history;
    {
        // The block ends the MountedImage before expect_no_leftovers runs.
        const MountedImage files(tag1);
        EXPECT_EQ(files.read("/app/from-name.txt"), "hello from the context\n");
        EXPECT_EQ(files.read("/app/from-index.txt"), "second\n");
    }
    expect_no_leftovers();
}

TEST_F(RealBuild, RuntimeTemplateShapedDockerfile) {
    const std::string builder = "builder" + id();
    write("package.json", "{\"name\": \"app\"}\n");
    write("index.js", "console.log('hi')\n");
    // An ARG before the first FROM, a glob source and COPY . . follow the shape of a runtime
    // template.
    write("Dockerfile", fmt::format(R"(ARG NODE_ENV=production
FROM {base} AS {builder}
WORKDIR /app
COPY package*.json ./
RUN mkdir node_modules && echo installed > node_modules/marker
COPY . .
FROM {base}
WORKDIR /app
ENV NODE_ENV=production
COPY --from={builder} /app/node_modules ./node_modules
COPY --from={builder} /app/index.js ./
EXPOSE 3000
USER nobody
CMD ["cat", "index.js"]
)",
                                    fmt::arg("base", base()), fmt::arg("builder", builder)));
    const std::string tag = "localhost/kelvo-test-" + id() + ":app";
    const BuildRecord record = build([&](ImageBuilder b) { return std::move(b).tag(tag); });
    ASSERT_TRUE(record.result) << record.result.error().message();

    const nlohmann::json config = inspect_image(tag)["OCIv1"]["config"];
    // EXPOSE without a protocol reads as 3000/tcp.
    EXPECT_TRUE(config["ExposedPorts"].contains("3000/tcp")) << config["ExposedPorts"];
    EXPECT_EQ(config["Cmd"], nlohmann::json::array({"cat", "index.js"}));
    {
        const MountedImage files(tag);
        EXPECT_EQ(files.read("/app/node_modules/marker"), "installed\n");
        EXPECT_EQ(files.read("/app/index.js"), "console.log('hi')\n");
    }
    expect_no_leftovers();
}

// Copying a file the ignore file excludes fails with a message naming that file.
TEST_F(RealBuild, ASourceTheIgnoreFileExcludesIsNamed) {
    write(".dockerignore", "*.log\n");
    write("build.log", "noise\n");
    write("Dockerfile", fmt::format("FROM {}\nCOPY build.log /\n", base()));
    const BuildRecord record = build([&](ImageBuilder b) {
        return std::move(b).tag("localhost/kelvo-test-" + id() + ":ignored");
    });
    ASSERT_FALSE(record.result);
    EXPECT_EQ(record.result.error().message(), "File 'build.log' is ignored by .dockerignore");
    expect_no_leftovers();
}

TEST_F(RealBuild, FailingRunLeavesNoContainerAndNoIntermediateImage) {
    // The final stage's first RUN prints to stdout and stderr and exits with 3, so the RUN after
    // it never runs.
    write("Dockerfile", fmt::format(R"(FROM {base} AS first{id}
RUN echo ok
FROM {base}
RUN echo partial && echo failing >&2 && exit 3
RUN echo never
)",
                                    fmt::arg("base", base()), fmt::arg("id", id())));
    const BuildRecord record = build([&](ImageBuilder b) {
        return std::move(b).tag("localhost/kelvo-test-" + id() + ":failed");
    });
    ASSERT_FALSE(record.result);
    // The error is the BuildahExecution variant. It carries the command's exit code, and its
    // stderr text begins with the failing line.
    const auto* failure = record.result.error().get_if<BuildError::BuildahExecution>();
    ASSERT_NE(failure, nullptr) << record.result.error().message();
    EXPECT_EQ(failure->exit_code, 3);
    EXPECT_TRUE(failure->stderr_text.starts_with("failing\n")) << failure->stderr_text;
    ASSERT_FALSE(record.events.empty());
    // The last event is BuildFailed with the same message as the result.
    EXPECT_EQ(record.events.back(), BuildEvent(BuildFailed{record.result.error().message()}));
    const auto lines = outputs(record.events);
    EXPECT_NE(std::ranges::find(lines, Output{"partial", false}), lines.end());
    expect_no_leftovers();
    // No image named with the test's id remains, including the first stage that did build.
    EXPECT_EQ(images_named_with("kelvo-test-" + id()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvo::builder::real_test
