/*
 * Tests the file picker and its helpers. lexical_parent works on the path text alone.
 * list_directory orders entries and leaves hidden ones out. is_build_file_name picks the names
 * that are drawn highlighted. FilePicker turns navigation keys into moves, directory changes or a
 * chosen file, and keeps a scroll window sized by the last render. Because the window height is
 * known only after rendering, several tests alternate key presses and draws, and the order of
 * those calls is part of what they check.
 */
#include "widgets/file_picker.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/platform/utf8.hpp"
#include "named_keys.hpp"
#include "screen_rows.hpp"
#include "temp_tree.hpp"
#include "widgets/build_file_name.hpp"
#include "widgets/directory_listing.hpp"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;
using termui::Buffer;
using termui::Color;
using termui::KeyCode;
using termui::KeyEvent;
using termui::Modifier;
using termui::Rect;
using testing::kBackspace;
using testing::kDown;
using testing::kEnter;
using testing::kUp;
using testing::screen_row;
using testing::TempTree;

std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) {
        result.push_back(entry.name);
    }
    return result;
}

// Every key here must only navigate. A key that picked a file would return its path instead of
// nullopt and fail this check.
void press(FilePicker& picker, const KeyEvent& key, int times = 1) {
    for (int i = 0; i < times; ++i) {
        EXPECT_EQ(picker.handle_key(key), std::nullopt);
    }
}

TEST(LexicalParent, RemovesTheLastComponentFromTheTextAlone) {
    // Repeated and trailing separators are ignored, and ".." is not resolved: "a/.." gives "a". A
    // single relative component gives the empty path. The root and the empty path have no parent
    // (nullopt).
    const std::vector<std::pair<fs::path, std::optional<fs::path>>> cases{
        {"a/b", "a"},  {"a//b/", "a"},      {"/a", "/"},          {"/a/", "/"},
        {"proj", ""},  {".", ""},           {"..", ""},           {"../..", ".."},
        {"a/..", "a"}, {"/", std::nullopt}, {"//", std::nullopt}, {"", std::nullopt}};
    for (const auto& [path, parent] : cases) {
        EXPECT_EQ(lexical_parent(path), parent) << path;
    }
}

TEST(DirectoryListing, ParentThenDirectoriesThenFilesEachByLowerCasedName) {
    TempTree tree;
    // Hidden directories and files (".hidden_dir", ".env", ".dockerignore") are missing from the
    // expected list below, so dot-names are left out of the listing.
    for (const char* dir : {"b_dir", "A_dir", "a.b", "a", ".hidden_dir"}) {
        tree.dir(dir);
    }
    for (const char* file :
         {"c.txt", "B.txt", "a.txt", ".env", ".dockerignore", "Ωmega", "ωb", "bad\xff"}) {
        tree.file(file);
    }
    fs::create_directory_symlink("b_dir", tree.root() / "link");
    fs::create_symlink("missing", tree.root() / "dangling");

    const auto entries = list_directory(tree.root());
    // "a.b/" before "a/": the trailing slash takes part ('.' < '/'); "ωb" before "Ωmega":
    // lower-casing is not limited to ASCII; the invalid byte is shown as U+FFFD.
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"..", "a.b/", "a/", "A_dir/", "b_dir/", "link/", "a.txt",
                                        "B.txt", "bad\uFFFD", "c.txt", "dangling", "ωb", "Ωmega"}));
    // ".." points at the real parent directory and counts as a directory.
    EXPECT_EQ(entries[0], (FileEntry{"..", tree.root().parent_path(), true}));
    // A link to a directory is listed as a directory under its own path, not its target. A
    // dangling link is listed as a plain file.
    EXPECT_EQ(entries[5], (FileEntry{"link/", tree.root() / "link", true}));
    EXPECT_EQ(entries[10], (FileEntry{"dangling", tree.root() / "dangling", false}));
}

TEST(DirectoryListing, WhatCannotBeListedShowsOnlyTheParent) {
    TempTree tree;
    tree.dir("empty");
    tree.file("only_hidden/.env");
    const auto file = tree.file("plain.txt");
    // An empty directory, one holding only hidden files, a plain file and a missing path each list
    // only "..". The empty path lists nothing, and "/" lists no "..".
    for (const auto& dir :
         {tree.root() / "empty", tree.root() / "only_hidden", file, tree.root() / "missing"}) {
        EXPECT_EQ(names(list_directory(dir)), std::vector<std::string>{".."}) << dir;
    }
    EXPECT_TRUE(list_directory("").empty());
    const auto root = list_directory("/");
    ASSERT_FALSE(root.empty());
    EXPECT_NE(root.front().name, "..");
}

TEST(BuildFileName, MatchesBuildFileWordsAndYamlEndingsInAnyCase) {
    // "Dockerfile", "containerfile" and "KImagefile" match anywhere in the name and in any case.
    // ".yaml" and ".yml" count only at the end, which is why "yaml.txt" and "notes.yamlx" are
    // refused.
    for (const char* name : {"Dockerfile", "Dockerfile.dev", "app.containerfile", "prod.KImagefile",
                             "config.YAML", "docker-compose.yml", "x.Yml"}) {
        EXPECT_TRUE(is_build_file_name(name)) << name;
    }
    for (const char* name : {"Makefile", "yaml.txt", "notes.yamlx", "docker", "file.ym"}) {
        EXPECT_FALSE(is_build_file_name(name)) << name;
    }
}

TEST(FilePicker, EnterWalksIntoDirectoriesAndGivesFiles) {
    TempTree tree;
    tree.file("sub/x.txt");
    tree.file("sub/y.txt");
    tree.file("z.txt");
    fs::create_directory_symlink("sub", tree.root() / "link");

    FilePicker picker(tree.root());
    ASSERT_EQ(names(picker.entries()), (std::vector<std::string>{"..", "link/", "sub/", "z.txt"}));
    // Two Downs from ".." reach "sub/", since "link/" sorts first. Entering a directory resets the
    // selection to its first row.
    press(picker, kDown, 2);
    press(picker, kEnter);
    EXPECT_EQ(picker.current_dir(), tree.root() / "sub");
    EXPECT_EQ(picker.selected(), 0u);
    press(picker, kDown);
    // Enter on a file returns its full path and leaves the picker in the same directory.
    EXPECT_EQ(picker.handle_key(kEnter), tree.root() / "sub" / "x.txt");
    EXPECT_EQ(picker.current_dir(), tree.root() / "sub");

    // Going back selects ".." (index 0) rather than the directory just left.
    press(picker, kBackspace);
    EXPECT_EQ(picker.current_dir(), tree.root());
    EXPECT_EQ(picker.selected(), 0u);

    // A link to a directory is entered under its own name, not where it points.
    press(picker, kDown);
    // From ".." one Down lands on "link/".
    press(picker, kEnter);
    EXPECT_EQ(picker.current_dir(), tree.root() / "link");
    EXPECT_EQ(names(picker.entries()), (std::vector<std::string>{"..", "x.txt", "y.txt"}));
    press(picker, kEnter);  // ".."
    EXPECT_EQ(picker.current_dir(), tree.root());
}

TEST(FilePicker, RelativePathEndsAtTheEmptyPath) {
    // A missing relative directory lists only "..". Entering it moves to the empty path, which
    // lists nothing and has no lexical parent, so Enter, Backspace and Down do nothing there.
    FilePicker picker("kelvo-no-such-project");
    ASSERT_EQ(names(picker.entries()), std::vector<std::string>{".."});
    press(picker, kEnter);
    EXPECT_EQ(picker.current_dir(), fs::path());
    EXPECT_TRUE(picker.entries().empty());
    press(picker, kEnter);
    press(picker, kBackspace);
    press(picker, kDown);
    EXPECT_EQ(picker.current_dir(), fs::path());
    EXPECT_EQ(picker.selected(), 0u);

    // With the empty path, the path row is blank and the list shows a gray "(empty directory)"
    // placeholder.
    Buffer buffer(Rect{0, 0, 24, 4});
    picker.render(buffer.area(), buffer, "Pick");
    EXPECT_EQ(screen_row(buffer, 1), "│                      │");
    EXPECT_EQ(screen_row(buffer, 2), "│(empty directory)     │");
    EXPECT_EQ(buffer.cell({1, 2})->fg, Color::DarkGray);
}

TEST(FilePicker, RootHasNoParent) {
    // "/" has no lexical parent, so Backspace stays where it is.
    FilePicker picker("/");
    press(picker, kBackspace);
    EXPECT_EQ(picker.current_dir(), fs::path("/"));
}

TEST(FilePicker, OnlyNavigationKeysActAndModifiersAreIgnored) {
    TempTree tree;
    tree.file("a.txt");
    tree.file("b.txt");
    FilePicker picker(tree.root());
    for (const auto& key : {KeyEvent::key(KeyCode::Esc), KeyEvent::character(U'q'),
                            KeyEvent::key(KeyCode::Tab), KeyEvent::key(KeyCode::Right)}) {
        press(picker, key);
        EXPECT_EQ(picker.current_dir(), tree.root());
        EXPECT_EQ(picker.selected(), 0u);
    }
    // Modifiers are disregarded: Ctrl+j moves down just like j, taking the selection from 0 to 2
    // (b.txt), and k brings it back to 1.
    press(picker, KeyEvent::character(U'j', termui::KeyModifiers::Control));
    press(picker, KeyEvent::character(U'j'));
    EXPECT_EQ(picker.selected(), 2u);
    press(picker, KeyEvent::character(U'k'));
    EXPECT_EQ(picker.selected(), 1u);
}

// ".." and twelve files, drawn with four list rows.
class FilePickerScrolling : public ::testing::Test {
  protected:
    // tree_ is declared before picker_, so it already exists when make_tree fills it for the
    // picker's constructor.
    FilePickerScrolling() : picker_(make_tree()) {}

    fs::path make_tree() {
        for (int i = 0; i < 12; ++i) {
            tree_.file(fmt_name(i));
        }
        return tree_.root();
    }
    // The names are zero-padded so that name order matches the numbers: f00 through f11.
    static std::string fmt_name(int i) { return (i < 10 ? "f0" : "f") + std::to_string(i); }

    // The list rows as drawn at the given height.
    std::vector<std::string> draw(std::uint16_t list_rows) {
        // Three rows go to the top border, the path row and the bottom border, so the list starts
        // at y = 2.
        Buffer buffer(Rect{0, 0, 12, static_cast<std::uint16_t>(list_rows + 3)});
        picker_.render(buffer.area(), buffer, "t");
        std::vector<std::string> rows;
        for (std::uint16_t y = 2; y < list_rows + 2; ++y) {
            rows.push_back(
                screen_row(buffer, y).substr(7, 6));  // past "│" (3 bytes) and the prefix
        }
        return rows;
    }

    TempTree tree_;
    FilePicker picker_;
};

TEST_F(FilePickerScrolling, SelectionStaysInTheWindowWhichMovesOnlyAtItsEdges) {
    struct Step {
        KeyEvent key;
        int times;
        std::size_t selected;
        std::size_t offset;
    };
    // There are 13 entries and a window of 4 rows. Traced: 3 Downs give selection 3 at offset 0.
    // One more gives 4, and the window slides to offset 1. Four more give 8 at offset 5. Going Up
    // inside the window leaves the offset alone until the selection passes the top (4 at offset
    // 4). Twenty Downs stop at the last entry, 12, at offset 12 − 3 = 9.
    const Step steps[] = {
        {kUp, 1, 0, 0}, {kDown, 3, 3, 0}, {kDown, 1, 4, 1},   {kDown, 4, 8, 5},
        {kUp, 3, 5, 5}, {kUp, 1, 4, 4},   {kDown, 20, 12, 9}, {kUp, 3, 9, 9},
    };
    // The first draw tells the picker the window height before any key is pressed.
    draw(4);
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            press(picker_, step.key);
            draw(4);
        }
        EXPECT_EQ(picker_.selected(), step.selected);
        EXPECT_EQ(picker_.scroll_offset(), step.offset);
    }
    // Offset 9 shows entries 9 to 12. Entry i is file i − 1, because ".." comes first.
    EXPECT_EQ(draw(4), (std::vector<std::string>{"f08   ", "f09   ", "f10   ", "f11   "}));
}

TEST_F(FilePickerScrolling, KeysCarryOnFromTheWindowLastDrawn) {
    // Before the first frame the height is unknown: drawing shows the selection at the bottom.
    press(picker_, kDown, 6);
    // The six Downs put the selection on entry 6. The first draw places it at the bottom of four
    // rows, offset 3, which shows f02 to f05. Up to entry 5 stays inside that window.
    EXPECT_EQ(draw(4), (std::vector<std::string>{"f02   ", "f03   ", "f04   ", "f05   "}));
    press(picker_, kUp);
    EXPECT_EQ(picker_.scroll_offset(), 3u);

    // A smaller area (a resized terminal) keeps the selection in view, and Up then scrolls
    // only past the top of what was shown.
    draw(8);
    // A draw of 8 rows at offset 3 shows entries 3 to 10, so four Downs to entry 9 keep offset 3.
    // A draw of 2 rows moves the window to entries 8 and 9. Up to 8 is still inside it, so the
    // offset becomes 8 without shifting the rows.
    press(picker_, kDown, 4);
    EXPECT_EQ(picker_.scroll_offset(), 3u);
    EXPECT_EQ(draw(2), (std::vector<std::string>{"f07   ", "f08   "}));
    press(picker_, kUp);
    EXPECT_EQ(picker_.scroll_offset(), 8u);
    EXPECT_EQ(draw(2), (std::vector<std::string>{"f07   ", "f08   "}));
}

TEST(FilePickerRender, DrawsPathAndColouredEntries) {
    TempTree tree;
    tree.dir("src");
    for (const char* file : {"Dockerfile.dev", "notes.txt", "config.YAML", "Makefile"}) {
        tree.file(file);
    }
    FilePicker picker(tree.root());
    // Down selects "src/". Eight rows leave five for the list, so "notes.txt" falls outside the
    // frame.
    press(picker, kDown);

    Buffer buffer(Rect{0, 0, 40, 8});
    picker.render(buffer.area(), buffer, "Select Build File");
    auto pad = [](std::string text) {
        text.resize(38, ' ');
        return "│" + text + "│";
    };
    const std::string path = platform::path_to_display(tree.root());
    EXPECT_EQ(testing::screen_rows(buffer),
              (std::vector<std::string>{"┌ Select Build File ───────────────────┐", pad(path),
                                        pad("[d] .."), pad("[d] src/"), pad("    config.YAML"),
                                        pad("    Dockerfile.dev"), pad("    Makefile"),
                                        "└──────────────────────────────────────┘"}));

    // The border is blue and the path row gray italic. Directories are cyan, and the selection is
    // bold white on blue. Build files are yellow ("config.YAML", "Dockerfile.dev"), and other
    // files such as "Makefile" are white.
    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::Blue);
    EXPECT_EQ(buffer.cell({1, 1})->fg, Color::DarkGray);
    EXPECT_EQ(buffer.cell({1, 1})->modifier, Modifier::Italic);
    EXPECT_EQ(buffer.cell({1, 2})->fg, Color::Cyan);
    const auto& selected = *buffer.cell({5, 3});
    EXPECT_EQ(selected.fg, Color::White);
    EXPECT_EQ(selected.bg, Color::Blue);
    EXPECT_EQ(selected.modifier, Modifier::Bold);
    EXPECT_EQ(buffer.cell({5, 4})->fg, Color::Yellow);
    EXPECT_EQ(buffer.cell({5, 5})->fg, Color::Yellow);
    EXPECT_EQ(buffer.cell({5, 6})->fg, Color::White);
}

TEST(FilePickerRender, TooSmallForTheListShowsOnlyTheBox) {
    FilePicker picker("/");
    // Three rows hold only the two borders, leaving no room for the path or the list.
    Buffer buffer(Rect{0, 0, 10, 3});
    picker.render(buffer.area(), buffer, "t");
    EXPECT_EQ(testing::screen_rows(buffer),
              (std::vector<std::string>{"┌ t ─────┐", "│        │", "└────────┘"}));
}

}  // namespace
}  // namespace kelvo::cli

namespace kelvo::cli {
namespace {

TEST(FilePickerStart, OnTheBuildFileWhenAskedElseOnTheFirstEntry) {
    const struct {
        std::vector<const char*> files;
        std::string selected;
    } cases[] = {
        {{"Containerfile", "Dockerfile", "KImagefile"}, "KImagefile"},
        {{"Containerfile", "Dockerfile", "a.txt"}, "Dockerfile"},
        {{"Containerfile", "z.txt"}, "Containerfile"},
        {{"dockerfile", "Dockerfile.dev"}, ".."},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.dir("sub");
        for (const char* file : c.files) {
            tree.file(file, "");
        }
        const FilePicker picker(tree.root(), FilePickerOptions{.start_on_build_file = true});
        EXPECT_EQ(picker.entries()[picker.selected()].name, c.selected) << c.selected;
        EXPECT_EQ(FilePicker(tree.root()).selected(), 0u);
    }
}

TEST(FilePickerStart, TheFirstFrameShowsABuildFileBelowTheListArea) {
    TempTree tree;
    for (const char* dir : {"a", "b", "c", "d"}) {
        tree.dir(dir);
    }
    tree.file("Dockerfile", "");
    FilePicker picker(tree.root(), FilePickerOptions{.start_on_build_file = true});
    // There are six entries (.., a/ to d/, Dockerfile), with Dockerfile at index 5. The first
    // frame puts it on the last list row, at offset 3, so the rows show c/, d/ and Dockerfile.
    Buffer buffer(Rect{0, 0, 30, 6});  // three rows of entries
    picker.render(buffer.area(), buffer, "T");
    EXPECT_EQ(testing::screen_row(buffer, 2), "│[d] c/                      │");
    EXPECT_EQ(testing::screen_row(buffer, 4), "│    Dockerfile              │");
    // Up moves within the window shown.
    press(picker, kUp);
    picker.render(buffer.area(), buffer, "T");
    EXPECT_EQ(testing::screen_row(buffer, 2), "│[d] c/                      │");
}

}  // namespace
}  // namespace kelvo::cli
