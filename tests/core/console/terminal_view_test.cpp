// Console on a terminal: when the view writes, what it writes, and that the terminal ends up
// showing the model, read back through a small VT100 interpreter.
#include "core/console/terminal_view.h"

#include "core/console/console.h"
#include "core/console/cp437.h"
#include "core/console/display_model.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/vt100_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vrlx {
namespace {

using namespace std::chrono_literals;

// Builds a fake whose output counts as a terminal of the given size, which makes the console draw
// through the view instead of passing bytes on.
testing::FakeTerminal display_terminal(int columns = 80, int rows = 25)
{
    testing::FakeTerminal terminal;
    terminal.output_terminal = true;
    terminal.terminal_size = TerminalSize{columns, rows};
    return terminal;
}

// Gives the rows of the model in the form in which the interpreter's screen is compared with them:
// each byte as its picture, with the blanks at the right end cut off.
std::vector<std::string> pictures_of(const DisplayModel& model)
{
    std::vector<std::string> lines;
    for (int row = 1; row <= model.rows(); ++row) {
        std::string line;
        for (const char byte : model.row_text(row))
            line += cp437_picture(static_cast<std::uint8_t>(byte));
        // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the row
        // becomes an empty string.
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return lines;
}

// The clock of the fake moves only when the test advances it, so the moment of each refresh is
// exact. A refresh happens inside a print call that finds the interval over, or on a flush.
TEST(TerminalView, WritesOnlyWhenTheRefreshIntervalHasPassedOrOnFlush)
{
    testing::FakeTerminal terminal = display_terminal();
    Console console(terminal);
    console.clear_display();
    console.print_text("banner", LineEnd::with);
    terminal.advance_clock(TerminalView::kRefreshInterval - 1ms);
    console.print_glyph(24);
    EXPECT_EQ(terminal.output, "");

    // This completes the interval, but the write comes with the glyph printed next.
    terminal.advance_clock(1ms);
    console.print_glyph(25);
    const std::string first_refresh = terminal.output;
    EXPECT_NE(first_refresh.find("banner"), std::string::npos);
    for (int glyph = 0; glyph < 1000; ++glyph)
        console.print_glyph(24);
    EXPECT_EQ(terminal.output, first_refresh) << "the clock stood still";

    console.flush();
    const std::string flushed = terminal.output;
    EXPECT_GT(flushed.size(), first_refresh.size());
    console.flush();
    EXPECT_EQ(terminal.output, flushed) << "nothing changed, nothing written";
}

TEST(TerminalView, ClearsTheTerminalOnceAndThenSendsOnlyTheChangedCells)
{
    testing::FakeTerminal terminal = display_terminal();
    Console console(terminal);
    console.clear_display();
    console.print_text("Busy ", LineEnd::without);
    console.flush();
    // The sequence goes home, erases the screen and writes the four letters. The blank in column 5
    // is skipped, so the cursor has to be sent to column 6 explicitly.
    EXPECT_EQ(terminal.output, "\x1b[H\x1b[2JBusy\x1b[1;6H") << "a blank on a cleared screen needs no writing";

    terminal.output.clear();
    console.print_glyph(224);
    console.print_glyph(24);
    console.flush();
    // The terminal's cursor already stands at column 6, so the two pictures go out without a move
    // in front of them.
    EXPECT_EQ(terminal.output, "α↑");

    terminal.output.clear();
    // Byte 11 takes the cursor home, so the b replaces the B in column 1. The literal is split
    // because b is a hex digit and would otherwise be read as part of the escape.
    console.print_text("\x0b"
                       "b",
                       LineEnd::without);
    console.flush();
    EXPECT_EQ(terminal.output, "\x1b[1;1Hb");
}

// Feeds the same items to the console and to a separate model, then compares that model with what
// the interpreter makes of the console's output. The fixed seed makes a failing run repeatable.
TEST(TerminalView, LeavesTheTerminalShowingTheModelWithItsCursor)
{
    // Items of every kind, refreshed at uneven moments, on a grid small enough to scroll often.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> byte(0, 255);
    // Items of up to 30 bytes on rows of 20 columns include some that cannot fit on one row.
    std::uniform_int_distribution<int> length(0, 30);
    std::uniform_int_distribution<int> step(0, 50);

    testing::FakeTerminal terminal = display_terminal(20, 6);
    DisplayModel model(terminal.terminal_size);
    testing::Vt100Screen screen(20, 6);
    {
        Console console(terminal);
        console.clear_display();
        model.clear_display();
        for (int item = 0; item < 2000; ++item) {
            std::string text;
            for (int at = length(random); at > 0; --at)
                text.push_back(static_cast<char>(byte(random)));
            const LineEnd line_end = item % 7 == 0 ? LineEnd::with : LineEnd::without;
            console.print_text(text, line_end);
            model.print_item(text, line_end);
            terminal.advance_clock(std::chrono::milliseconds(step(random)));
        }
    }
    // Applied after the console is gone, so the changes since its last refresh are included.
    screen.apply(terminal.output);
    EXPECT_EQ(screen.lines(), pictures_of(model));
    EXPECT_EQ(screen.cursor_row(), model.cursor_row());
    EXPECT_EQ(screen.cursor_column(), model.cursor_column());
    // Several bells between two refreshes can sound as one, so the count has no exact value to
    // compare with.
    EXPECT_GE(screen.bells(), 1);
}

TEST(TerminalView, LeavesTheTerminalWaitingToWrapAfterAGlyphInTheLastColumn)
{
    testing::FakeTerminal terminal = display_terminal(10, 4);
    testing::Vt100Screen screen(10, 4);
    {
        // The glyph j lands in column 10, the last one. The terminal then keeps its cursor there
        // and wraps at the next byte. A cursor move sent after the j would cancel that pending
        // wrap.
        Console console(terminal);
        console.clear_display();
        console.print_text("0123", LineEnd::without);
        console.flush();
        console.print_text("\x0b"
                           "abcdefghij",
                           LineEnd::without);
    }
    screen.apply(terminal.output);
    EXPECT_EQ(screen.line(1), "abcdefghij");
    EXPECT_EQ(screen.cursor_column(), 10);
    EXPECT_TRUE(screen.wrap_pending()) << "the shell's next byte goes to the next row, as on the model";
}

// The clock stands still here, so the bells wait for the flush. Two bell glyphs then give a single
// bell byte.
TEST(TerminalView, SoundsTheBellAtTheNextRefresh)
{
    testing::FakeTerminal terminal = display_terminal();
    Console console(terminal);
    console.clear_display();
    console.flush();
    terminal.output.clear();
    console.print_glyph(7);
    console.print_glyph(7);
    EXPECT_EQ(terminal.output, "");
    console.flush();
    EXPECT_EQ(terminal.output, "\a");
}

TEST(TerminalView, ShowsAnUnreadableTerminalAsEightyByTwentyFive)
{
    // The size is left unset, and the interpreter gets the 80 by 25 that the console is expected
    // to assume.
    testing::FakeTerminal terminal;
    terminal.output_terminal = true;
    testing::Vt100Screen screen(80, 25);
    {
        Console console(terminal);
        console.clear_display();
        // Thirty full lines scroll the display. The cursor ends on row 24 and not on 25, with an
        // empty row under the last line of text on row 23.
        for (int line = 0; line < 30; ++line)
            console.print_text(std::string(80, 'x'), LineEnd::with);
    }
    screen.apply(terminal.output);
    EXPECT_EQ(screen.line(23), std::string(80, 'x'));
    EXPECT_EQ(screen.line(24), "");
    EXPECT_EQ(screen.cursor_row(), 24);
}

} // namespace
} // namespace vrlx
