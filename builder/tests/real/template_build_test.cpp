// Every runtime template builds: its text as shipped, with each FROM pointed at a local
// stand-in base whose network-bound tools (npm, pip, cargo, go, apk, …) are local scripts
// leaving what the real ones would. Every --mount and ${…} of the text is kept.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "kelvo/builder/templates.hpp"
#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

// Stand-ins for the tools the templates call; each leaves what the real one would.
constexpr std::string_view kTools[][2] = {
    {"npm",
     "mkdir -p node_modules && echo npm >> /root/.npm/runs && cp /root/.npm/runs "
     "node_modules/cache-runs"},
    {"bun", "mkdir -p node_modules && echo bun > node_modules/marker"},
    {"pip", "mkdir -p /root/.local/bin && echo pip > /root/.local/bin/marker"},
    {"cargo", "mkdir -p target/release && echo binary > target/release/demo"},
    {"go", "case \" $* \" in *' -o app '*) echo binary > app;; esac"},
    {"apk", "true"},
    {"apt-get", "true"},
    {"deno", "true"},
};

class TemplateBuild : public RealBuild {
  protected:
    // The base image plus the tool scripts in /usr/local/bin.
    std::string stand_in_base() {
        const std::string name = "localhost/kelvo-test-standin-" + id();
        const Ran from = buildah({"from", base()});
        EXPECT_EQ(from.exit_code, 0) << from.err;
        const std::string container = from.out.substr(0, from.out.find('\n'));
        test_support::TempDir tools;
        for (const auto& [tool, script] : kTools) {
            using std::filesystem::perms;
            tools.write(std::string(tool), fmt::format("#!/bin/sh\nset -e\n{}\n", script),
                        perms::owner_all | perms::group_read | perms::group_exec |
                            perms::others_read | perms::others_exec);
        }
        EXPECT_EQ(buildah({"copy", container, tools.path().string(), "/usr/local/bin"}).exit_code,
                  0);
        EXPECT_EQ(buildah({"commit", "--quiet", container, name}).exit_code, 0);
        buildah({"rm", container});
        return name;
    }

    // The template's text with every FROM of an image pointed at `base`.
    static std::string with_base(Runtime runtime, const std::string& base) {
        static const std::regex kFrom(R"(^FROM [^ \n]+)", std::regex::multiline);
        return std::regex_replace(std::string(runtime_dockerfile(runtime)), kFrom, "FROM " + base);
    }

    void write_project() {
        write("package.json", "{\"name\": \"demo\"}\n");
        write("package-lock.json", "{}\n");
        write("bun.lockb", "");
        write("index.js", "console.log('hi')\n");
        write("index.ts", "console.log('hi')\n");
        write("requirements.txt", "flask\n");
        write("main.py", "print('hi')\n");
        write("Cargo.toml", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\n");
        write("Cargo.lock", "");
        write("src/main.rs", "fn main() {}\n");
        write("go.mod", "module demo\n");
        write("go.sum", "");
        write("main.go", "package main\n");
        write("deps.ts", "");
        write("main.ts", "console.log('hi')\n");
    }
};

struct TemplateCase {
    Runtime runtime;
    std::string built_file;  // a file the template's build must leave in the final image
};

TEST_F(TemplateBuild, EveryTemplateBuildsAgainstAStandInBase) {
    write_project();
    const std::string base = stand_in_base();
    const std::vector<TemplateCase> cases = {
        {Runtime::Node20, "/app/node_modules/cache-runs"},
        {Runtime::Node22, "/app/node_modules/cache-runs"},
        {Runtime::Python312, "/root/.local/bin/marker"},
        {Runtime::Python313, "/root/.local/bin/marker"},
        {Runtime::Rust, "/app/app"},
        {Runtime::Go, "/app/app"},
        {Runtime::Deno, "/app/main.ts"},
        {Runtime::Bun, "/app/node_modules/marker"},
    };
    for (const TemplateCase& c : cases) {
        const std::string name = std::string(runtime_info(c.runtime).name);
        SCOPED_TRACE(name);
        write("Dockerfile", with_base(c.runtime, base));
        const std::string tag = "localhost/kelvo-test-" + id() + ":" + name;
        const BuildRecord record = build([&](ImageBuilder b) {
            return std::move(b).dockerfile(context() / "Dockerfile").tag(tag);
        });
        ASSERT_TRUE(record.result) << record.result.error().message();
        const MountedImage files(tag);
        EXPECT_FALSE(files.read(c.built_file).empty());
    }
    expect_no_leftovers();
}

TEST_F(TemplateBuild, NodeTemplateTakesItsBuildArgumentAndKeepsItsCache) {
    write_project();
    const std::string base = stand_in_base();
    write("Dockerfile", with_base(Runtime::Node20, base));
    const auto build_node = [&](const std::string& tag, const StringMap& args) {
        const BuildRecord record = build([&](ImageBuilder b) {
            return std::move(b).dockerfile(context() / "Dockerfile").tag(tag).build_args(args);
        });
        EXPECT_TRUE(record.result) << record.result.error().message();
    };
    const std::string first = "localhost/kelvo-test-" + id() + ":first";
    const std::string second = "localhost/kelvo-test-" + id() + ":second";
    build_node(first, {});
    build_node(second, {{"NODE_ENV", "development"}});

    const auto has_env = [](const std::string& tag, const std::string& entry) {
        const nlohmann::json env = inspect_image(tag)["OCIv1"]["config"]["Env"];
        return std::find(env.begin(), env.end(), entry) != env.end();
    };
    EXPECT_TRUE(has_env(first, "NODE_ENV=production"));
    EXPECT_TRUE(has_env(second, "NODE_ENV=development"));
    // The npm cache mount outlives a build: the second build saw the first one's run.
    const MountedImage files(second);
    const std::string runs = files.read("/app/node_modules/cache-runs");
    EXPECT_GE(std::ranges::count(runs, '\n'), 2) << runs;
}

}  // namespace
}  // namespace kelvo::builder::real_test
