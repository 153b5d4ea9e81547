/*
 * Tests Table layout: fixed and minimum column widths, a header with a blank margin row, row
 * styles, clipping of cells, shrinking in narrow areas and drawing inside a block.
 */
#include "termui/table.hpp"

#include <gtest/gtest.h>

namespace termui {
namespace {

constexpr Style heading{.fg = Color::Cyan, .add_modifier = Modifier::Bold};
constexpr Style selected{.bg = Color::Blue};

Table runtimes() {
    Row header({"Runtime", "Detect Files", "Description"}, heading);
    // The margin leaves one blank row between the header and the data.
    header.bottom_margin = 1;
    return Table({Row({"node20", "package.json", "Node.js 20 LTS"}),
                  Row({"python312", Line("requirements.txt, pyproject.toml"), "世界 Python"},
                      selected),
                  Row({"rust", "Cargo.toml", "Rust"})},
                 {Length{7}, Length{8}, Min{4}})
        .header(std::move(header));
}

// With width 25 and a default gap of one column, 7+1+8+1 = 17 leaves 8 for the Min{4} column;
// height 4 holds the header, the margin and two rows, so "rust" is not drawn.
TEST(Table, LaysOutColumnsAndCutsCellsAtTheirEdge) {
    Buffer buffer(Rect{0, 0, 25, 4});
    runtimes().render(buffer.area(), buffer);

    Buffer expected = Buffer::with_lines({
        "Runtime Detect F Descript",
        "",
        "node20  package. Node.js ",
        "python3 requirem 世界 Pyt",
    });
    // Row styles span the full width, including the gaps between columns.
    expected.set_style(Rect{0, 0, 25, 1}, heading);
    expected.set_style(Rect{0, 3, 25, 1}, selected);
    EXPECT_EQ(buffer, expected);
}

TEST(Table, NarrowAreaShrinksTheLaterColumnsFirst) {
    Buffer buffer(Rect{0, 0, 10, 1});
    // The first column keeps its 5 and the second gets what remains after one gap, so the Min{2}
    // column has no room and "uvw" never appears.
    Table({Row({"abcdefgh", "xyz", "uvw"})}, {Length{5}, Length{5}, Min{2}})
        .render(buffer.area(), buffer);
    EXPECT_EQ(buffer, Buffer::with_lines({"abcde xyz "}));
}

TEST(Table, DrawsInsideItsBlock) {
    Buffer buffer(Rect{0, 0, 8, 3});
    // The border takes one column on each side, leaving 6: "ab" fills its 2, the spacing of 2
    // follows and Min{0} gets the last 2.
    Table({Row({"ab", "cd"})}, {Length{2}, Min{0}})
        .block(Block())
        .column_spacing(2)
        .render(buffer.area(), buffer);
    EXPECT_EQ(buffer, Buffer::with_lines({"┌──────┐", "│ab  cd│", "└──────┘"}));
}

}  // namespace
}  // namespace termui
