// Bad input never crashes or hangs: files nothing like a build file, and a directory far too
// big to page through, each end in a plain error or an ordinary result, drawn as usual.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/platform/utf8.hpp"
#include "screen_rows.hpp"
#include "temp_tree.hpp"
#include "validation_result_print.hpp"
#include "views/validate_view.hpp"
#include "widgets/file_picker.hpp"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;
using Result = ValidationResult;
using termui::KeyCode;
using termui::KeyEvent;
using testing::repeat;
using testing::TempTree;

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;
const std::string kHugeName(kTenMegabytes, 'a');

std::string chained_stages(std::size_t count) {
    std::string text = "FROM scratch AS s0\n";
    for (std::size_t i = 1; i < count; ++i) {
        text += "FROM s" + std::to_string(i - 1) + " AS s" + std::to_string(i) + "\n";
    }
    return text;
}

Result::ValidDockerfile chained_stage_summaries(std::string path, std::size_t count) {
    Result::ValidDockerfile valid{std::move(path), {}};
    for (std::size_t i = 0; i < count; ++i) {
        valid.stages.push_back({.index = i,
                                .name = "s" + std::to_string(i),
                                .base_image = i == 0 ? "scratch" : "s" + std::to_string(i - 1),
                                .instruction_count = 0});
    }
    return valid;
}

const std::string kBlankRunBase = "a" + std::string(kTenMegabytes, ' ') + "b";

struct BadFile {
    const char* what;
    const char* file_name;
    std::string content;
    std::function<Result(std::string path)> expected;
};

std::function<Result(std::string)> invalid(std::string message) {
    return [message](std::string path) { return Result::Invalid{std::move(path), message}; };
}

const std::string kNotUtf8 = "Failed to read file: stream did not contain valid UTF-8";

TEST(BadInput, BuildFilesEndInAPlainErrorOrResult) {
    const BadFile cases[] = {
        {"10 MB on one line", "Dockerfile", "FROM " + kHugeName,
         [](std::string path) {
             return Result::ValidDockerfile{
                 std::move(path), {{.index = 0, .name = "(unnamed)", .base_image = kHugeName}}};
         }},
        {"gzip data", "Dockerfile", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10),
         invalid(kNotUtf8)},
        // The start of an executable: control bytes and NULs are UTF-8 all the same, and the
        // Dockerfile reader refuses them.
        {"binary that is UTF-8", "Dockerfile", std::string("\x7f\x45LF\x02\x01\x01\x00\x00", 9),
         invalid("Dockerfile parse error at line 1, column 8: NUL byte")},
        {"Latin-1", "Dockerfile", "FROM alpine\nLABEL maintainer=Jos\xe9\n", invalid(kNotUtf8)},
        {"10,000 stages", "Dockerfile", chained_stages(10'000),
         [](std::string path) { return chained_stage_summaries(std::move(path), 10'000); }},
        // The mapping is the first level; the 129th, a "[" or a "- ", is refused.
        {"10,000 levels in flow style", "KImagefile",
         "base: " + repeat("[", 10'000) + repeat("]", 10'000) + "\n",
         invalid("KImagefile parse error: nesting deeper than 128 levels at line 1 column 134")},
        {"10,000 levels in block style", "KImagefile", "steps:\n" + repeat("- ", 10'000) + "x\n",
         invalid("KImagefile parse error: nesting deeper than 128 levels at line 2 column 255")},
        {"10 MB of blanks in one value", "KImagefile", "base: \"" + kBlankRunBase + "\"\n",
         [](std::string path) {
             return Result::ValidKImagefile{
                 std::move(path), "Mode: single-stage (FROM " + kBlankRunBase + ")\nSteps: 0"};
         }},
    };
    TempTree tree;
    for (const auto& bad : cases) {
        const auto path = tree.file(fs::path(bad.what) / bad.file_name, bad.content);
        const auto result = validate_file(path);
        // Only the start of a failing result is printed: the whole may be megabytes.
        EXPECT_TRUE(result == bad.expected(platform::path_to_display(path)))
            << bad.what << ": " << ::testing::PrintToString(result).substr(0, 500);
    }
}

// What the Validate view shows of a result, inside its boxes, blanks on the right trimmed.
std::vector<std::string> shown_result(const ValidationResult& result) {
    const ValidateState state{FilePicker(""), result};
    termui::Buffer buffer(termui::Rect{0, 0, 40, 11});
    state.render(buffer.area(), buffer);
    std::vector<std::string> rows;
    for (std::uint16_t y = 2; y < 9; ++y) {
        std::string row = testing::screen_text(buffer, 2, y, 36);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A line megabytes long is laid out only as far as the screen shows it: a word is broken
// between characters, and a run of blanks where the line breaks is dropped whatever its length.
TEST(BadInput, HugeResultsAreDrawnFromTheirStart) {
    const std::string a36(36, 'a');
    const std::pair<Result, std::vector<std::string>> cases[] = {
        {Result::ValidDockerfile{"Dockerfile",
                                 {{.index = 0, .name = "x", .base_image = kHugeName}}},
         {"File: Dockerfile", "", "1 stage(s)", "", "  ✓ Stage 0: x", "    FROM", a36}},
        {Result::ValidKImagefile{"KImagefile",
                                 "Mode: single-stage (FROM " + kBlankRunBase + ")\nSteps: 0"},
         {"File: KImagefile", "", "Mode: single-stage (FROM a", "b)", "Steps: 0", "",
          "Press Esc to go back."}},
    };
    for (const auto& [result, rows] : cases) {
        EXPECT_EQ(shown_result(result), rows);
    }
}

// Directories and files named d00000…, f00000…, each made and removed with one system call:
// a recursive removal would take seconds over so many. Directories are slow to remove on
// some file systems, so most entries are files.
class ManyEntries {
  public:
    ManyEntries(fs::path dir, std::size_t dirs, std::size_t files)
        : dir_(std::move(dir)), dirs_(dirs), files_(files) {
        for (std::size_t i = 0; i < dirs_; ++i) {
            EXPECT_EQ(::mkdir(path("d", i).c_str(), 0700), 0);
        }
        for (std::size_t i = 0; i < files_; ++i) {
            const int fd = ::open(path("f", i).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            EXPECT_GE(fd, 0);
            ::close(fd);
        }
    }
    ~ManyEntries() {
        for (std::size_t i = 0; i < dirs_; ++i) {
            ::rmdir(path("d", i).c_str());
        }
        for (std::size_t i = 0; i < files_; ++i) {
            ::unlink(path("f", i).c_str());
        }
    }
    ManyEntries(const ManyEntries&) = delete;
    ManyEntries& operator=(const ManyEntries&) = delete;

  private:
    [[nodiscard]] fs::path path(std::string_view prefix, std::size_t number) const {
        return dir_ / fmt::format("{}{:05}", prefix, number);
    }

    fs::path dir_;
    std::size_t dirs_;
    std::size_t files_;
};

TEST(BadInput, APickerDirectoryOf100000EntriesIsListedWhole) {
    TempTree tree;
    const ManyEntries made(tree.root(), 100, 99'900);

    FilePicker picker(tree.root());
    const auto& entries = picker.entries();
    ASSERT_EQ(entries.size(), 100'001u);
    EXPECT_EQ(entries[1].name, "d00000/");
    EXPECT_EQ(entries[100].name, "d00099/");
    EXPECT_EQ(entries[101].name, "f00000");
    EXPECT_EQ(entries.back().name, "f99899");

    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(picker.handle_key(KeyEvent::key(KeyCode::Down)), std::nullopt);
    }
    termui::Buffer buffer(termui::Rect{0, 0, 20, 6});
    picker.render(buffer.area(), buffer, "t");
    EXPECT_EQ(testing::screen_row(buffer, 4), "│    f99899        │");
    EXPECT_EQ(picker.handle_key(KeyEvent::key(KeyCode::Enter)), tree.root() / "f99899");
}

}  // namespace
}  // namespace kelvo::cli
