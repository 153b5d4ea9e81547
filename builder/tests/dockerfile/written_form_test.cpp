// Steps as a person reads them in a build's progress.

#include "kelvo/builder/dockerfile/written_form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/parser.hpp"

namespace kelvo::builder {
namespace {

// Prefixing FROM makes the instruction the first one of stage 0, and the trailing newline ends it.
// A failed parse is recorded and returns an empty string, so the comparison also fails instead of
// indexing into a missing result.
std::string written(std::string_view instruction) {
    auto parsed = dockerfile::parse("FROM base\n" + std::string(instruction) + "\n");
    EXPECT_TRUE(parsed.has_value()) << instruction;
    if (!parsed || parsed->stages.empty() || parsed->stages[0].instructions.empty()) {
        return {};
    }
    return written_form(parsed->stages[0].instructions[0]);
}

// Most instructions print as written. Continuations are removed with the next line's leading
// blanks kept. A RUN heredoc shows its first body line and an ellipsis, and a COPY heredoc shows
// only its opener. A shell-form VOLUME prints as a JSON array, and flags keep their written order.
TEST(WrittenForm, ReadsAsTheDockerfileWroteIt) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(RUN echo "step one fine")", R"(RUN echo "step one fine")"},
        {"RUN --mount=type=cache,target=/root/.npm --network=none npm ci",
         "RUN --mount=type=cache,target=/root/.npm --network=none npm ci"},
        {"RUN [\"sh\", \"-c\", \"echo hi\"]", R"(RUN ["sh", "-c", "echo hi"])"},
        {"RUN echo a && \\\n    echo b", "RUN echo a &&     echo b"},
        {"RUN <<EOF\necho one\necho two\nEOF", "RUN echo one …"},
        {"COPY --from=builder --chown=1:2 /app ./", "COPY --from=builder --chown=1:2 /app ./"},
        {"COPY <<EOF /etc/motd\nhello\nEOF", "COPY <<EOF /etc/motd"},
        {"ADD --chmod=644 a.tar /opt/", "ADD --chmod=644 a.tar /opt/"},
        {"ENV A=1 B=\"two words\"", R"(ENV A=1 B="two words")"},
        {"LABEL version=1.0", "LABEL version=1.0"},
        {"ARG VERSION=1.2", "ARG VERSION=1.2"},
        {"ARG NAME", "ARG NAME"},
        {"WORKDIR /app", "WORKDIR /app"},
        {"EXPOSE 8080 53/udp", "EXPOSE 8080 53/udp"},
        {"USER app:app", "USER app:app"},
        {"CMD [\"cat\", \"/a.txt\"]", R"(CMD ["cat", "/a.txt"])"},
        {"ENTRYPOINT exec server", "ENTRYPOINT exec server"},
        {"VOLUME /data /cache", R"(VOLUME ["/data", "/cache"])"},
        {"SHELL [\"/bin/bash\", \"-c\"]", R"(SHELL ["/bin/bash", "-c"])"},
        {"STOPSIGNAL SIGTERM", "STOPSIGNAL SIGTERM"},
        {"HEALTHCHECK --interval=30s --timeout=1500ms --retries=3 CMD curl -f localhost",
         "HEALTHCHECK --interval=30s --timeout=1500ms --retries=3 CMD curl -f localhost"},
        {"HEALTHCHECK NONE", "HEALTHCHECK NONE"},
        {"ONBUILD RUN echo hi", "ONBUILD RUN echo hi"},
        {"MAINTAINER someone", "MAINTAINER someone"},
    };
    for (const auto& [instruction, expected] : cases) {
        EXPECT_EQ(written(instruction), expected) << instruction;
    }
}

}  // namespace
}  // namespace kelvo::builder
