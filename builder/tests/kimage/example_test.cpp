// The KImagefile example context builds the same image as the hello Dockerfile example.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kelvo/builder/kimage/converter.hpp"
#include "kelvo/builder/kimage/parse.hpp"

namespace kelvo::builder::kimage {
namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string rather
// than an error.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The paths are joined to KELVO_SOURCE_DIR by literal concatenation, so that macro must expand to
// a string literal.
TEST(Example, KImagefileMatchesTheHelloDockerfile) {
    auto image = parse_kimagefile(read_file(KELVO_SOURCE_DIR "/examples/kimage/KImagefile"));
    ASSERT_TRUE(image.has_value()) << image.error().message();
    auto dockerfile = kimage_to_dockerfile(*image);
    ASSERT_TRUE(dockerfile.has_value()) << dockerfile.error().message();

    // One unnamed stage built from scratch, with no global args. Its copy step comes first, then
    // env, label and cmd, following the converter's fixed order rather than the order of keys in
    // the file.
    Dockerfile expected{
        .stages = {Stage{
            .base_image = ImageRef::Scratch{},
            .instructions =
                {
                    Instruction::Copy{
                        CopyInstruction{.sources = {"hello.txt"}, .destination = "/hello.txt"}},
                    Instruction::Env{EnvInstruction{{{"GREETING", "hello from kelvo"}}}},
                    Instruction::Label{{{"org.opencontainers.image.title", "kelvo hello example"}}},
                    Instruction::Cmd{ShellOrExec::Exec{{"/hello.txt"}}},
                }}},
        .global_args_in_every_stage = true};
    EXPECT_EQ(*dockerfile, expected);
    // The file the KImagefile copies must match the hello example's file byte for byte.
    EXPECT_EQ(read_file(KELVO_SOURCE_DIR "/examples/kimage/hello.txt"),
              read_file(KELVO_SOURCE_DIR "/examples/hello/hello.txt"));
}

}  // namespace
}  // namespace kelvo::builder::kimage
