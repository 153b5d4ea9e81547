// Which stages a build runs, and what each must leave for the later ones.

#include "stage_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/parser.hpp"

namespace kelvo::builder {
namespace {

// dockerfile is parsed as written, and target is passed to choose_stages unchanged. std::nullopt
// means the last stage is the target.
struct ChoiceCase {
    std::string what;
    std::string dockerfile;
    std::optional<std::string> target;
    // Per chosen stage: its identifier, then "i" for an image, "c" for a kept container, "f"
    // when its FROM names an earlier stage.
    std::vector<std::string> chosen;
};

// stage_outputs and based_on_stages both return one entry per chosen stage, in the same order, so
// index i lines up across the three vectors. The identifier is the AS name when there is one, and
// otherwise the stage's index in the file, so the fourth FROM shows as "3".
std::vector<std::string> describe(const std::vector<Stage>& chosen) {
    const std::vector<StageOutputs> outputs = stage_outputs(chosen);
    const std::vector<bool> based = based_on_stages(chosen);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        rows.push_back(chosen[i].identifier() + (outputs[i].image ? " i" : "") +
                       (outputs[i].container ? " c" : "") + (based[i] ? " f" : ""));
    }
    return rows;
}

// Traced examples. "copied by index and mounted by name": a bind mount from tools needs tools as
// an image, "i", while COPY --from=1 needs stage 1 kept as a container, "c". "a variable may name
// any earlier stage": ${S} cannot be resolved here, so both earlier stages keep an image and a
// container. "an image that is not a stage needs nothing": nginx:latest and one:1 are images, so
// only stage 2 is chosen, with no "f".
TEST(StageChoice, OnlyWhatTheTargetNeedsAndWhatEachLeaves) {
    const std::vector<ChoiceCase> cases = {
        {"a stage nothing uses is not built",
         "FROM a AS unused\nRUN x\nFROM b AS used\nFROM c\nCOPY --from=used /x /x\n",
         std::nullopt,
         {"used c", "2"}},
        {"FROM an earlier stage needs its image",
         "FROM a AS base\nFROM base\n",
         std::nullopt,
         {"base i", "1 f"}},
        {"a bare name of an earlier stage is that stage",
         "FROM a AS base\nFROM base AS next\nFROM next\n",
         std::nullopt,
         {"base i", "next i f", "2 f"}},
        {"copied by index and mounted by name",
         "FROM a AS tools\nFROM a\nFROM b\nCOPY --from=1 /x /x\n"
         "RUN --mount=type=bind,from=tools,target=/t true\n",
         std::nullopt,
         {"tools i", "1 c", "2"}},
        {"needs through a chain",
         "FROM a AS one\nFROM a AS two\nCOPY --from=one /x /x\nFROM a AS three\nFROM a\n"
         "COPY --from=two /x /x\n",
         std::nullopt,
         {"one c", "two c", "3"}},
        {"a variable may name any earlier stage",
         "FROM a AS one\nFROM a AS two\nFROM a\nARG S\nCOPY --from=${S} /x /x\n",
         std::nullopt,
         {"one i c", "two i c", "2"}},
        {"a target cuts the stages after it",
         "FROM a AS one\nFROM a AS two\nCOPY --from=one /x /x\nFROM two\n",
         "two",
         {"one c", "two"}},
        {"a variable in FROM may name any earlier stage",
         "ARG B=one\nFROM a AS one\nFROM ${B}\n",
         std::nullopt,
         {"one i", "1 f"}},
        {"a target by index", "FROM a AS one\nFROM a AS two\nFROM a\n", "0", {"one"}},
        {"an image that is not a stage needs nothing",
         "FROM a AS one\nFROM b\nCOPY --from=nginx:latest /x /x\nFROM one:1\n",
         std::nullopt,
         {"2"}},
    };
    // An ASSERT that fails stops the whole loop, so a parse or choice error hides the cases after
    // it. An EXPECT mismatch lets the loop go on.
    for (const ChoiceCase& c : cases) {
        const auto parsed = dockerfile::parse(c.dockerfile);
        ASSERT_TRUE(parsed) << c.what << ": " << parsed.error().message();
        const auto chosen = choose_stages(parsed->stages, c.target);
        ASSERT_TRUE(chosen) << c.what << ": " << chosen.error().message();
        EXPECT_EQ(describe(*chosen), c.chosen) << c.what;
    }
}

// An unknown target is an error, not an empty choice, and the error carries the name as given.
TEST(StageChoice, AnUnknownTargetIsRefused) {
    const auto parsed = dockerfile::parse("FROM a AS one\n");
    ASSERT_TRUE(parsed);
    const auto chosen = choose_stages(parsed->stages, "two");
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(), BuildError(BuildError::StageNotFound{"two"}));
}

}  // namespace
}  // namespace kelvo::builder
