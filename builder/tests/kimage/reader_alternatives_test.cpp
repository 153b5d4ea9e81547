// Values with several accepted shapes: each shape is tried in order, only YAML strings count
// as text and only integers from 0 to 65535 as ports.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kelvo/builder/kimage/yaml_reader.hpp"

namespace kelvo::builder::kimage {
namespace {

// read_kimage reports failure through an error with a message member, not the message() method
// that parse_kimagefile's BuildError has.
KImage read_ok(std::string_view yaml) {
    auto read = read_kimage(yaml);
    EXPECT_TRUE(read.has_value()) << read.error().message;
    return read.value_or(KImage{});
}

// value is inserted after "cmd: " exactly as written. A nullopt command means cmd must stay unset.
struct CommandCase {
    const char* name;
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    std::string value;  // the `cmd` value as written
    std::optional<KCommand> command;
};

class CommandShapes : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandShapes, AreRead) {
    EXPECT_EQ(read_ok("cmd: " + GetParam().value + "\n").cmd, GetParam().command);
}

// Any YAML string becomes a shell command: plain, quoted, tagged with !!str, or a block literal,
// which keeps its trailing newline. A sequence becomes an exec form whose quoted elements stay
// text. The null ~ leaves cmd unset.
INSTANTIATE_TEST_SUITE_P(
    Reader, CommandShapes,
    testing::Values(CommandCase{"PlainText", "echo hi", KCommand::Shell{"echo hi"}},
                    CommandCase{"QuotedNumber", "\"123\"", KCommand::Shell{"123"}},
                    CommandCase{"TaggedString", "!!str 123", KCommand::Shell{"123"}},
                    CommandCase{"BlockText", "|\n  echo a\n  echo b",
                                KCommand::Shell{"echo a\necho b\n"}},
                    CommandCase{"FlowList", "[echo, hi]", KCommand::Exec{{"echo", "hi"}}},
                    CommandCase{"EmptyList", "[]", KCommand::Exec{{}}},
                    CommandCase{"QuotedElements", "['1', \"true\"]", KCommand::Exec{{"1", "true"}}},
                    CommandCase{"Null", "~", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A single string gives Single and a list gives Multiple; the quoted 'b c' keeps its space as one
// source.
TEST(ReaderAlternatives, CopySources) {
    auto image = read_ok(
        "steps:\n"
        "  - {copy: a.txt, to: /}\n"
        "  - {add: [a, 'b c'], to: /}\n");
    EXPECT_EQ(image.steps[0].copy, KCopySources{KCopySources::Single{"a.txt"}});
    EXPECT_EQ(image.steps[1].add, (KCopySources{KCopySources::Multiple{{"a", "b c"}}}));
}

// A YAML integer is read as a port even in hex, so 0x50 gives 80. Inside a list, integers become
// Number and strings become Text, so the quoted '443' stays text. The largest port, 65535, is
// accepted.
TEST(ReaderAlternatives, ExposeNumberOrListOfNumbersAndTexts) {
    EXPECT_EQ(read_ok("expose: 8080\n").expose, KExpose{KExpose::Port{8080}});
    EXPECT_EQ(read_ok("expose: 0x50\n").expose, KExpose{KExpose::Port{80}});
    EXPECT_EQ(read_ok("expose: [8080, 53/udp, '443', 65535]\n").expose,
              (KExpose{KExpose::List{{KPortSpec::Number{8080}, KPortSpec::Text{"53/udp"},
                                      KPortSpec::Text{"443"}, KPortSpec::Number{65535}}}}));
    EXPECT_EQ(read_ok("expose: []\n").expose, KExpose{KExpose::List{}});
}

// A plain string is a build path. A map becomes Full, and its 'context' key fills the same workdir
// field as 'workdir' does.
TEST(ReaderAlternatives, BuildContextShapes) {
    EXPECT_EQ(read_ok("build: ../base\n").build, KBuildContext{KBuildContext::Path{"../base"}});
    EXPECT_EQ(
        read_ok("build: {context: ../base, file: Dockerfile.base}\n").build,
        (KBuildContext{KBuildContext::Full{.workdir = "../base", .file = "Dockerfile.base"}}));
    // Unknown keys such as extra are ignored whatever their content, and args are kept.
    EXPECT_EQ(read_ok("build: {workdir: a, extra: [1, {x: 2}], args: {V: '1'}}\n").build,
              (KBuildContext{KBuildContext::Full{.workdir = "a", .args = {{"V", "1"}}}}));
    // An empty map still selects the Full shape, with every field defaulted.
    EXPECT_EQ(read_ok("build: {}\n").build, KBuildContext{KBuildContext::Full{}});
}

}  // namespace
}  // namespace kelvo::builder::kimage
