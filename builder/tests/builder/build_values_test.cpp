// What a build does with the values of a build file: build arguments, warnings about what
// changes nothing, and the errors of values that cannot be worked out.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build_harness.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/value_check.hpp"

namespace kelvo::builder {
namespace {

using test_support::Argv;
using test_support::BuildHarness;

// Matches a whole argv exactly, element by element and in order, against any one of the recorded
// calls.
bool has(const std::vector<Argv>& calls, const Argv& call) {
    return std::ranges::find(calls, call) != calls.end();
}

// Matches a whole event line as produced by describe; a prefix does not match.
bool has(const std::vector<std::string>& events, const std::string& event) {
    return std::ranges::find(events, event) != events.end();
}

TEST(BuildValues, BuildArgumentsReachRunForThatCommandAndValuesInTheImage) {
    BuildHarness harness;
    // BASE keeps its default scratch. VERSION's default 1.0 is overridden by the build argument to
    // 2.5. PORT is unset, so "${PORT:-9000}" gives 9000. A bare 8080 is given "/tcp", and "WORKDIR
    // app" is taken relative to /srv, giving /srv/app.
    harness.write("Dockerfile",
                  "ARG BASE=scratch\n"
                  "FROM ${BASE}\n"
                  "ARG VERSION=1.0\n"
                  "ENV APP_VERSION=$VERSION HOME_DIR=/srv\n"
                  "WORKDIR $HOME_DIR\n"
                  "WORKDIR app\n"
                  "EXPOSE 8080 ${PORT:-9000}/udp\n"
                  "RUN echo $VERSION\n");
    const auto record = harness.build([](ImageBuilder b) {
        return std::move(b).build_args({{"VERSION", "2.5"}, {"UNUSED", "x"}});
    });
    ASSERT_TRUE(record.result) << record.result.error().message();
    // The settings before the RUN reach buildah in one call, before it: an ENV among them
    // leaves a history entry, which keeps the file's order.
    EXPECT_TRUE(
        has(record.calls, {"config", "--add-history", "--env", "APP_VERSION=2.5", "--env",
                           "HOME_DIR=/srv", "--workingdir", "/srv", "--workingdir", "/srv/app",
                           "--port", "8080/tcp", "--port", "9000/udp", "fake-container-1"}));
    // The build argument reaches the RUN only as an environment variable of that command; it is
    // not in the config call, which sets only APP_VERSION.
    EXPECT_TRUE(has(record.calls, {"run", "--add-history", "--env", "VERSION=2.5",
                                   "fake-container-1", "--", "/bin/sh", "-c", "echo $VERSION"}));
    // A build argument that no instruction reads is reported as a warning on stderr output, and
    // the build still succeeds.
    EXPECT_TRUE(has(record.events,
                    "Output err: [Warning] one or more build args were not consumed: [UNUSED]"));
}

TEST(BuildValues, SettingsTheOciFormatDropsAreNamedInTheOutput) {
    BuildHarness harness;
    // Under the default format, HEALTHCHECK and SHELL each produce their own warning, naming the
    // keyword.
    harness.write("Dockerfile", "FROM scratch\nHEALTHCHECK NONE\nSHELL [\"/bin/ash\", \"-c\"]\n");
    const auto record = harness.build();
    ASSERT_TRUE(record.result) << record.result.error().message();
    for (const char* keyword : {"HEALTHCHECK", "SHELL"}) {
        EXPECT_TRUE(has(record.events, std::string("Output err: [Warning] ") + keyword +
                                           " is not supported for OCI image format and will be "
                                           "ignored. Must use `docker` format"))
            << keyword;
    }
    // Its own harness: the calls of a harness are checked against the time of its last build.
    BuildHarness docker_harness;
    docker_harness.write("Dockerfile",
                         "FROM scratch\nHEALTHCHECK NONE\nSHELL [\"/bin/ash\", \"-c\"]\n");
    const auto docker =
        docker_harness.build([](ImageBuilder b) { return std::move(b).format("docker"); });
    // With the docker format, the same file produces no warning of any kind.
    EXPECT_TRUE(std::ranges::none_of(docker.events, [](const std::string& event) {
        return event.find("[Warning]") != std::string::npos;
    }));
}

TEST(BuildValues, MountsReadTheContextOrThisBuildsStages) {
    BuildHarness harness;
    harness.write("Dockerfile",
                  "FROM scratch AS tools\n"
                  "FROM scratch\n"
                  "RUN --mount=type=bind,from=tools,source=/bin,target=/t "
                  "--mount=type=bind,source=src,target=/s,rw true\n");
    const auto record = harness.build();
    ASSERT_TRUE(record.result) << record.result.error().message();
    // from=tools becomes that stage's image, kelvo-build-stage-tools:{id}, and is made ro. The
    // context source is resolved to {ctx}/src, and the rw mount carries no mode. In both mounts
    // target is written before source.
    EXPECT_TRUE(has(record.calls,
                    {"run", "--add-history",
                     "--mount=type=bind,target=/t,source=/bin,from=kelvo-build-stage-tools:{id},ro",
                     "--mount=type=bind,target=/s,source={ctx}/src", "fake-container-2", "--",
                     "/bin/sh", "-c", "true"}))
        << testing::PrintToString(record.calls);

    BuildHarness escaping_harness;
    escaping_harness.write("Dockerfile",
                           "FROM scratch\nRUN --mount=type=bind,source=../../etc,target=/m true\n");
    const auto escaping = escaping_harness.build();
    ASSERT_FALSE(escaping.result);
    EXPECT_EQ(escaping.result.error().message(),
              "Path escape attempt: '../../etc' escapes build context");
}

TEST(BuildValues, KImagefileArgumentsReachEveryStage) {
    BuildHarness harness;
    // The KImagefile's top-level args are expanded in each stage's values, so "${REGION}-1"
    // becomes eu-1 in the env of stage one.
    harness.write("KImagefile",
                  "args: {REGION: eu}\n"
                  "stages:\n"
                  "  one:\n"
                  "    base: scratch\n"
                  "    env: {WHERE: \"${REGION}-1\"}\n");
    const auto record = harness.build();
    ASSERT_TRUE(record.result) << record.result.error().message();
    EXPECT_TRUE(
        has(record.calls, {"config", "--add-history", "--env", "WHERE=eu-1", "fake-container-1"}));
}

struct ValueError {
    const char* dockerfile;
    const char* message;
};

// The same errors from the build and from checking the file alone.
TEST(BuildValues, ValuesThatCannotBeWorkedOutFailWithTheirLine) {
    // An unclosed brace, an ARG with no value used as the base, and an ENV value that is not a
    // port. Each message names the line of the instruction that fails.
    const ValueError cases[] = {
        {"FROM scratch\nENV A=1\nWORKDIR ${A\n",
         "Variable expansion failed: line 3: missing '}' in '${A'"},
        {"ARG BASE\nFROM ${BASE}\n",
         "Invalid instruction 'FROM': line 2: base name (${BASE}) should not be blank"},
        {"FROM scratch\nENV PORT=http\nEXPOSE $PORT\n",
         "Invalid instruction 'EXPOSE': line 3: Invalid port number: http"},
    };
    for (const ValueError& c : cases) {
        SCOPED_TRACE(c.dockerfile);
        BuildHarness harness;
        harness.write("Dockerfile", c.dockerfile);
        const auto record = harness.build();
        ASSERT_FALSE(record.result);
        EXPECT_EQ(record.result.error().message(), c.message);
        // The file parses without error; these errors come only from working out the values, and
        // check_values must give the same message as the build.
        const auto parsed = dockerfile::parse(c.dockerfile);
        ASSERT_TRUE(parsed) << parsed.error().message();
        const auto checked = check_values(*parsed);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().message(), c.message);
    }
}

}  // namespace
}  // namespace kelvo::builder
