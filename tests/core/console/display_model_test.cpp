// The display's rules on small grids, where a row fits on one line of a test.
#include "core/console/display_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrlx {
namespace {

// Ten columns and a window of three rows above the last row.
DisplayModel small_display()
{
    // Of the four rows only the upper three form the window. Clearing gives each test blank rows
    // and a cursor at row 1, column 1, the point from which the expected positions are counted.
    DisplayModel display(TerminalSize{10, 4});
    display.clear_display();
    return display;
}

// Rows count from 1 and include the last one, below the window, so comparing the whole list also
// shows that nothing was written there.
std::vector<std::string> rows_of(const DisplayModel& display)
{
    std::vector<std::string> rows;
    for (int row = 1; row <= display.rows(); ++row)
        rows.push_back(display.row_text(row));
    return rows;
}

// The column may be one more than the width: the row is then full and the wrap has not happened
// yet.
void expect_cursor(const DisplayModel& display, int row, int column)
{
    EXPECT_EQ(display.cursor_row(), row);
    EXPECT_EQ(display.cursor_column(), column);
}

// The length matches small_display() only; tests with another width build their own padding.
const std::string kBlankRow(10, ' ');

TEST(DisplayModel, StartsAnItemThatDoesNotFitOnTheNextRowAndWritesItWhole)
{
    DisplayModel display = small_display();
    // Six bytes leave the cursor at column 7 with room for four. The twelve-byte item therefore
    // starts on row 2, fills its ten columns and carries "qr" over to row 3, which leaves the
    // cursor at column 3.
    display.print_item("abcdef", LineEnd::without);
    display.print_item("ghijklmnopqr", LineEnd::without);
    EXPECT_EQ(rows_of(display), (std::vector<std::string>{"abcdef    ", "ghijklmnop", "qr        ", kBlankRow}));
    expect_cursor(display, 3, 3);
}

TEST(DisplayModel, WritesAnItemThatDoesNotFitAtColumnOneWithoutALineEndFirst)
{
    DisplayModel display = small_display();
    // Twelve bytes do not fit in ten columns, but at column 1 a line end first would only waste a
    // row. The text starts on row 1, and its own line end then moves the cursor from row 2, column
    // 3 to row 3.
    display.print_item("abcdefghijkl", LineEnd::with);
    EXPECT_EQ(rows_of(display), (std::vector<std::string>{"abcdefghij", "kl        ", kBlankRow, kBlankRow}));
    expect_cursor(display, 3, 1);
}

TEST(DisplayModel, MovesAnItemOf256BytesToTheNextRowEvenWhereTheRoomWouldHoldIt)
{
    // After "x" there is room for 299 bytes, so a rule that looked at the room alone would keep
    // the item on row 1. Its length of 256 is what moves it, and 256 + 44 blanks make up the 300
    // columns of row 2.
    DisplayModel display(TerminalSize{300, 3});
    display.clear_display();
    display.print_item("x", LineEnd::without);
    display.print_item(std::string(256, 'y'), LineEnd::without);
    EXPECT_EQ(display.row_text(1), "x" + std::string(299, ' '));
    EXPECT_EQ(display.row_text(2), std::string(256, 'y') + std::string(44, ' '));
}

TEST(DisplayModel, WrapsTheGlyphAfterTheLastColumnButNotALineEnd)
{
    DisplayModel display = small_display();
    // Ten one-byte items fill the row and leave the cursor at column 11 without wrapping. Only the
    // eleventh glyph, which has no room there, moves on to row 2 and ends at column 2.
    for (int glyph = 0; glyph < 10; ++glyph)
        display.print_item("\x18", LineEnd::without);
    expect_cursor(display, 1, 11);
    display.print_item("\x19", LineEnd::without);
    expect_cursor(display, 2, 2);

    // Nine more glyphs bring row 2 to column 11 again. An empty item fits even there, so just its
    // own line end takes effect and the cursor lands on row 3, not beyond it.
    for (int glyph = 0; glyph < 9; ++glyph)
        display.print_item("\x18", LineEnd::without);
    display.print_item("", LineEnd::with);
    expect_cursor(display, 3, 1);
    EXPECT_EQ(display.row_text(2), "\x19" + std::string(9, '\x18'));
    EXPECT_EQ(display.row_text(3), kBlankRow) << "a line end after a full row adds no empty row";
}

TEST(DisplayModel, ScrollsOnlyTheWindowAndNeverWritesTheLastRow)
{
    DisplayModel display = small_display();
    // The line end after "three" is given on the window's bottom row and scrolls "one" away; the
    // one after "four" scrolls "two" away and leaves row 3 blank with the cursor on it.
    for (const char* line : {"one", "two", "three", "four"})
        display.print_item(line, LineEnd::with);
    EXPECT_EQ(rows_of(display), (std::vector<std::string>{"three     ", "four      ", kBlankRow, kBlankRow}));
    expect_cursor(display, 3, 1);

    // From row 3, column 1, the 25 bytes take 10 + 10 + 5 columns. Each of the two wraps scrolls
    // the window once, which pushes out "three" and then "four".
    display.print_item(std::string(25, 'w'), LineEnd::without);
    EXPECT_EQ(rows_of(display),
              (std::vector<std::string>{std::string(10, 'w'), std::string(10, 'w'), "wwwww     ", kBlankRow}));
    expect_cursor(display, 3, 6);
}

TEST(DisplayModel, WritesBlanksUpToTheNextTabStop)
{
    struct Case {
        std::string before;
        int row;
        int column;
        std::string first_row;
        std::string second_row;
        const char* why;
    };
    // Stops lie at columns 1, 9, 17 and so on. After 17 bytes the cursor is at column 18 and the
    // next stop would be 25, past the 20 columns, so three blanks are written and the cursor waits
    // at column 21.
    const Case cases[] = {
        {"", 1, 9, "        ", "", "from column 1 to the first stop"},
        {"abcdefg", 1, 9, "abcdefg ", "", "one blank from column 8"},
        {"abcdefgh", 1, 17, "abcdefgh        ", "", "a whole stop on from a stop"},
        {std::string(17, 'x'), 1, 21, std::string(17, 'x') + "   ", "", "stops past the last column"},
        {std::string(20, 'x'), 2, 9, std::string(20, 'x'), "        ", "past the last column it wraps first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DisplayModel display(TerminalSize{20, 4});
        display.clear_display();
        // Filling the window with '#' tells a blank that the tab wrote from a cell it never
        // touched. 60 bytes are exactly three rows of 20; a scroll before the next item would
        // still leave '#' throughout rows 1 and 2, the rows compared.
        display.print_item(std::string(60, '#'), LineEnd::without); // the whole window
        display.print_item("\x0b" + c.before + "\t", LineEnd::without);
        EXPECT_EQ(display.row_text(1), c.first_row + std::string(20 - c.first_row.size(), '#'));
        EXPECT_EQ(display.row_text(2), c.second_row + std::string(20 - c.second_row.size(), '#'));
        expect_cursor(display, c.row, c.column);
    }
}

// Each case starts from row 2, column 5 of the small display with "abcdefghij" on its first
// two rows, and prints its bytes one item each, as glyphs are printed.
TEST(DisplayModel, MovesTheCursorWithTheControlBytesAndStopsAtTheWindowEdges)
{
    struct Case {
        std::string bytes;
        int row;
        int column;
        const char* why;
    };
    const Case cases[] = {
        {"\x1c", 2, 6, "right"},
        {"\x1d", 2, 4, "left"},
        {"\x1e", 1, 5, "up"},
        {"\x1f", 3, 5, "down"},
        {"\x0b", 1, 1, "top left of the window"},
        {std::string(9, '\x1c'), 2, 10, "right stops at the last column"},
        {std::string(9, '\x1d'), 2, 1, "left stops at column 1"},
        {std::string(3, '\x1e'), 1, 5, "up stops at the window's top row"},
        {std::string(3, '\x1f'), 3, 5, "down stops at the window's bottom row, never scrolling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DisplayModel display = small_display();
        for (int row = 0; row < 2; ++row)
            display.print_item("abcdefghij", LineEnd::with);
        // Byte 11 homes the cursor, then one step down and four to the right reach row 2, column
        // 5. The item starts at column 1, after the second line end, so it fits and causes no wrap
        // of its own.
        display.print_item("\x0b\x1f\x1c\x1c\x1c\x1c", LineEnd::without);
        // Separate items matter at the right edge: each step is placed afresh, and the nine steps
        // from column 5 end at column 10. Inside a single item the cursor can already be past the
        // last column.
        for (const char byte : c.bytes)
            display.print_item(std::string(1, byte), LineEnd::without);
        expect_cursor(display, c.row, c.column);
        EXPECT_EQ(display.row_text(1), "abcdefghij") << "moving the cursor writes nothing";
    }
}

// Only an item that started at column 1 can go on past the last column.
TEST(DisplayModel, KeepsTheCursorPastTheLastColumnOnRightAndBringsItBackOnLeft)
{
    DisplayModel right = small_display();
    // Ten letters and the control byte form one item from column 1, so the cursor stands at column
    // 11 when the byte acts. Sent as an item of its own, the byte would find no room there and
    // start on row 2.
    right.print_item("abcdefghij\x1c", LineEnd::without);
    expect_cursor(right, 1, 11);
    DisplayModel left = small_display();
    left.print_item("abcdefghij\x1d", LineEnd::without);
    expect_cursor(left, 1, 10);
}

TEST(DisplayModel, OverwritesAtTheMovedCursor)
{
    DisplayModel display = small_display();
    display.print_item("abcdef", LineEnd::with);
    // Home and two steps right reach column 3, where X replaces "c". Down keeps column 4, so Y
    // lands there on row 2; two steps left from column 5 then put Z in column 3, just before Y.
    display.print_item("\x0b\x1c\x1cX\x1fY\x1d\x1dZ", LineEnd::without);
    EXPECT_EQ(display.row_text(1), "abXdef    ");
    EXPECT_EQ(display.row_text(2), "  ZY      ");
}

TEST(DisplayModel, TakesBothLineEndBytesAsLineEndsAndCountsTheBell)
{
    DisplayModel display = small_display();
    // Either line end byte alone starts a new row, so "\r" does not return to the start of the
    // same one. The bells take up no column, which is why "c" and "d" end up side by side.
    display.print_item("a\nb\rc\a\ad", LineEnd::without);
    EXPECT_EQ(rows_of(display), (std::vector<std::string>{"a         ", "b         ", "cd        ", kBlankRow}));
    EXPECT_EQ(display.bells_rung(), 2U);
}

TEST(DisplayModel, ShowsEveryOtherByteAsItsGlyph)
{
    // One row of 256 columns holds the whole item without a wrap. The ten bytes that act are
    // skipped, so 246 glyphs are followed by ten blanks.
    DisplayModel display(TerminalSize{256, 3});
    display.clear_display();
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        // Skipped are the bell (7), the tab (9), the line ends, home and clear (10 to 13) and the
        // four cursor steps (28 to 31).
        if (byte != 7 && byte != 9 && (byte < 10 || byte > 13) && (byte < 28 || byte > 31))
            all.push_back(static_cast<char>(byte));
    }
    display.print_item(all, LineEnd::without);
    EXPECT_EQ(display.row_text(1), all + std::string(256 - all.size(), ' '));
}

TEST(DisplayModel, ClearsTheWindowAndHomesTheCursor)
{
    for (const bool by_form_feed : {false, true}) {
        SCOPED_TRACE(by_form_feed ? "byte 12" : "clear_display");
        DisplayModel display = small_display();
        // 23 letters reach all three window rows, so a clear that missed one of them would show.
        display.print_item("abcdefghijklmnopqrstuvw", LineEnd::without);
        if (by_form_feed)
            display.print_item("\x0c", LineEnd::without);
        else
            display.clear_display();
        EXPECT_EQ(rows_of(display), std::vector<std::string>(4, kBlankRow));
        expect_cursor(display, 1, 1);
    }
}

TEST(DisplayModel, TakesEightyByTwentyFiveWhenTheSizeIsUnreadableOrUnusable)
{
    struct Case {
        std::optional<TerminalSize> size;
        int columns;
        int rows;
    };
    // A single row would leave no window above the last row, so 40 by 1 counts as unusable and
    // both dimensions fall back together. Oversized dimensions are instead cut to 512 each.
    const Case cases[] = {
        {std::nullopt, 80, 25},           {TerminalSize{0, 0}, 80, 25},           {TerminalSize{40, 1}, 80, 25},
        {TerminalSize{132, 50}, 132, 50}, {TerminalSize{65535, 65535}, 512, 512}, // a claimed size must not cost
                                                                                  // gigabytes
    };
    for (const Case& c : cases) {
        DisplayModel display(c.size);
        EXPECT_EQ(display.columns(), c.columns);
        EXPECT_EQ(display.rows(), c.rows);
        EXPECT_EQ(display.window_rows(), c.rows - 1);
    }
}

} // namespace
} // namespace vrlx
