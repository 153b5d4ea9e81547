// The buildah commands of whole Dockerfiles: for each folder under dockerfile/golden that
// parses, `commands` holds each stage's commands, one a line, as the log shows them. The
// instructions are translated as parsed: expanding variables and naming stage images is the
// pipeline's work, so the commands show them as written. A line break inside an argument
// shows as "\n", to keep one command a line.

#include <gtest/gtest.h>

#include <string>

#include "../golden_files.hpp"
#include "kelvo/builder/buildah/translate.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"

namespace kelvo::builder::buildah {
namespace {

std::string one_line(std::string text) {
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.replace(at, 1, "\\n");
    }
    return text;
}

std::string commands_of(const Dockerfile& dockerfile) {
    const TranslationContext context{
        .container = "kelvo-golden", .context = "/context", .scratch = "/scratch"};
    std::string out;
    for (const auto& stage : dockerfile.stages) {
        out += "stage " + std::to_string(stage.index) + "\n";
        for (const auto& instruction : stage.instructions) {
            auto commands = translate(instruction, context);
            if (!commands) {
                out += "  error: " + commands.error().message() + "\n";
                continue;
            }
            for (const auto& command : *commands) {
                out += "  " + one_line(command.to_command_string()) + "\n";
            }
        }
    }
    return out;
}

TEST(TranslationGolden, EveryParsedCaseGivesItsCommands) {
    std::size_t translated = 0;
    for (const auto& folder : golden::cases("dockerfile/golden")) {
        SCOPED_TRACE(folder.filename().string());
        const auto parsed = dockerfile::parse(golden::read_file(folder / "Dockerfile"));
        if (!parsed) {
            EXPECT_FALSE(std::filesystem::exists(folder / "commands"));
            continue;
        }
        golden::expect_file(folder / "commands", commands_of(*parsed));
        ++translated;
    }
    EXPECT_GE(translated, 4u);
}

}  // namespace
}  // namespace kelvo::builder::buildah
