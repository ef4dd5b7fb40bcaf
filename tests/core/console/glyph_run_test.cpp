// A run of glyphs against the same glyphs printed one by one: the same cells, cursor and bells
// in the display model, the same bytes when redirected, the same screen on a terminal.
#include "core/console/console.h"
#include "core/console/display_model.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/vt100_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vrlx {
namespace {

// The run alternates: first stands at the even indices, counted from 0, and second at the odd
// ones, so an odd count ends with first.
struct GlyphPair {
    std::uint8_t first;
    std::uint8_t second;
};

// What a viewer of the model can tell apart.
struct ModelState {
    // Cells are stored row by row, including the row below the window, so a run that strays into
    // it makes two states differ.
    std::vector<Cell> cells;
    int row = 0;
    int column = 0;
    std::uint64_t bells = 0;
    bool operator==(const ModelState&) const = default;
};

ModelState state_of(const DisplayModel& model)
{
    ModelState state{{}, model.cursor_row(), model.cursor_column(), model.bells_rung()};
    for (int row = 1; row <= model.rows(); ++row) {
        for (int column = 1; column <= model.columns(); ++column)
            state.cells.push_back(model.cell(row, column));
    }
    return state;
}

// This is the reference a run is held to. Each glyph is an item of its own, so wrapping is decided
// anew for each one. The explicit length of 1 keeps byte 0 a real glyph, where a C string would
// end before it.
void print_one_by_one(DisplayModel& model, std::uint64_t count, GlyphPair pair)
{
    for (std::uint64_t index = 0; index < count; ++index) {
        const char glyph = static_cast<char>(index % 2 == 0 ? pair.first : pair.second);
        model.print_item(std::string_view(&glyph, 1), LineEnd::without);
    }
}

// The function brings an already cleared model to the starting point; the text only labels
// failures.
struct Start {
    const char* why;
    std::function<void(DisplayModel&)> print;
};

// Where a run can begin on a display of `columns` by `rows`.
std::vector<Start> starts(int columns, int rows)
{
    // The lambdas below copy width and window, since they are called after this function has
    // returned.
    const auto width = static_cast<std::size_t>(columns);
    const int window = rows - 1;
    return {
        {"top left of a cleared display", [](DisplayModel&) {}},
        {"column 2", [](DisplayModel& model) { model.print_item("x", LineEnd::without); }},
        {"last column",
         [=](DisplayModel& model) {
             // On a one-column display the cleared cursor is in the last column already, so
             // nothing needs printing.
             if (width > 1)
                 model.print_item(std::string(width - 1, 'x'), LineEnd::without);
         }},
        {"past the last column",
         [=](DisplayModel& model) {
             // Exactly one row of glyphs leaves the cursor at width + 1 with the wrap still to
             // come, so the first glyph of the run has to make it.
             print_one_by_one(model, width, {'x', 'y'});
         }},
        {"bottom row of the window",
         [=](DisplayModel& model) {
             // window - 1 line ends lead to the bottom row, and none are needed when the window
             // has one row. From here the first wrap of the run scrolls.
             for (int row = 1; row < window; ++row)
                 model.print_item("line", LineEnd::with);
             model.print_item("z", LineEnd::without);
         }},
        {"top left over old text in every row",
         [=](DisplayModel& model) {
             // Old text lets a short run show that it changes just the cells it covers: on 10
             // columns, two glyphs must leave the cells to their right alone.
             print_one_by_one(model, width * static_cast<std::size_t>(window), {'#', '%'});
             model.print_item("\x0b", LineEnd::without);
         }},
    };
}

void expect_run_matches_one_by_one(TerminalSize size, const Start& start, GlyphPair pair, std::uint64_t count)
{
    SCOPED_TRACE(::testing::Message() << size.columns << " x " << size.rows << ", from " << start.why << ", glyphs "
                                      << int{pair.first} << " and " << int{pair.second} << ", count " << count);
    DisplayModel by_run(size);
    DisplayModel one_by_one(size);
    // Both models go through the same clearing and the same start, so a difference afterwards can
    // come only from how the glyphs were printed.
    for (DisplayModel* model : {&by_run, &one_by_one}) {
        model->clear_display();
        start.print(*model);
    }
    by_run.print_glyph_run(count, pair.first, pair.second);
    print_one_by_one(one_by_one, count, pair);
    EXPECT_EQ(state_of(by_run), state_of(one_by_one));
}

TEST(GlyphRun, LeavesTheDisplayModelAsGlyphByGlyphWouldAtAnyLengthAndStart)
{
    // With 10 or 80 columns, rows filled from column 1 all begin with the same glyph of the pair.
    // With one column the glyph alternates from row to row, and each wrap in the one-row window
    // scrolls.
    for (const TerminalSize size : {TerminalSize{10, 4}, TerminalSize{80, 25}, TerminalSize{1, 2}}) {
        const std::uint64_t width = static_cast<std::uint64_t>(size.columns);
        const std::uint64_t screen = width * static_cast<std::uint64_t>(size.rows - 1);
        // The counts lie on both sides of each point where a shortcut could slip: a full row, a
        // full window, one row more than that, and 2^16. For 10 by 4 this means 9, 10, 11, 20, 29,
        // 30, 31, 40 and 41. On one column some counts coincide, which only repeats a case.
        const std::uint64_t counts[] = {0,         1,          2,      width - 1,  width,          width + 1,
                                        2 * width, screen - 1, screen, screen + 1, screen + width, screen + width + 1,
                                        65535,     65536,      65537};
        for (const Start& start : starts(size.columns, size.rows)) {
            for (const GlyphPair pair : {GlyphPair{24, 25}, GlyphPair{219, 219}, GlyphPair{0, 255}}) {
                for (const std::uint64_t count : counts)
                    expect_run_matches_one_by_one(size, start, pair, count);
            }
        }
    }
}

TEST(GlyphRun, LeavesTheDisplayModelAsGlyphByGlyphWouldAfterMillions)
{
    const TerminalSize size{80, 25};
    // The count is odd, so the last glyph has index 3,000,000 and must be 24; a run that lost
    // track of the alternation over the many scrolls would end on 25.
    for (const Start& start : starts(size.columns, size.rows))
        expect_run_matches_one_by_one(size, start, {24, 25}, 3'000'001);
}

// Bytes that move the cursor, ring or clear are no glyphs to be skipped: each still acts.
TEST(GlyphRun, LetsBytesThatActDoSoInTheDisplayModel)
{
    // At least one byte of each pair acts. With {7, 24} and count 11 the bell stands at indices 0,
    // 2, 4, 6, 8 and 10, so both models must have counted six rings, even though the cells hold
    // glyph 24 alone.
    const GlyphPair acting[] = {{7, 24}, {9, 'a'}, {13, 24}, {24, 31}, {12, 'b'}, {29, 28}};
    for (const GlyphPair pair : acting) {
        for (const Start& start : starts(10, 4)) {
            for (const std::uint64_t count : {0, 1, 2, 9, 10, 11, 31, 1001})
                expect_run_matches_one_by_one({10, 4}, start, pair, count);
        }
    }
}

// Redirected: a prefix sets the column the run starts at.
std::string redirected(const std::string& prefix, const std::function<void(Console&)>& print)
{
    // The terminal is declared outside the block, so it outlives the Console that refers to it.
    // The output is read after the Console is gone and thus includes whatever it writes on its way
    // out.
    testing::FakeTerminal terminal;
    {
        Console console(terminal);
        console.print_text(prefix, LineEnd::without);
        print(console);
    }
    return terminal.output;
}

TEST(GlyphRun, WritesTheSameBytesAsGlyphByGlyphWhenRedirected)
{
    // The prefixes matter because the column decides where line ends fall. "ab" and a tab reach
    // column 9, while 80 and 300 bytes put the run past the usual 80 columns.
    const std::pair<std::string, const char*> prefixes[] = {
        {"", "column 1"},
        {"x", "column 2"},
        {std::string(79, 'x'), "column 80"},
        {std::string(80, 'x'), "column 81"},
        {std::string(300, 'y'), "a long line at column 301"},
        {"ab\t", "column 9 after a tab"},
    };
    const GlyphPair pairs[] = {{24, 25}, {25, 24}, {0, 255}, {13, 24}, {9, 'x'}, {'\v', 'v'}, {10, 10}};
    for (const auto& [prefix, why] : prefixes) {
        for (const GlyphPair pair : pairs) {
            // 79 to 81 and 160 to 161 surround one and two lines of 80, and 65535 to 65537
            // surround 2^16.
            for (const std::uint64_t count : {0, 1, 2, 79, 80, 81, 160, 161, 65535, 65536, 65537, 200'001}) {
                SCOPED_TRACE(::testing::Message() << "from " << why << ", glyphs " << int{pair.first} << " and "
                                                  << int{pair.second} << ", count " << count);
                const std::string by_run = redirected(prefix, [&](Console& console) {
                    console.print_glyph_run(count, pair.first, pair.second);
                    // The closing word checks the column the run left behind: were it tracked
                    // wrongly, the fit rule could put a line end before "end" in one output and
                    // not in the other.
                    console.print_text("end", LineEnd::with);
                });
                const std::string one_by_one = redirected(prefix, [&](Console& console) {
                    for (std::uint64_t index = 0; index < count; ++index)
                        console.print_glyph(index % 2 == 0 ? pair.first : pair.second);
                    console.print_text("end", LineEnd::with);
                });
                // Sizes are compared first and the contents as a plain bool, so that a failure
                // does not print two strings of up to hundreds of thousands of bytes.
                ASSERT_EQ(by_run.size(), one_by_one.size());
                EXPECT_TRUE(by_run == one_by_one);
            }
        }
    }
}

TEST(GlyphRun, WritesTheSameBytesAsGlyphByGlyphWhenRedirectedAfterMillions)
{
    const std::string by_run =
        redirected("Busy ", [](Console& console) { console.print_glyph_run(5'000'003, 24, 25); });
    const std::string one_by_one = redirected("Busy ", [](Console& console) {
        for (int index = 0; index < 5'000'003; ++index)
            console.print_glyph(index % 2 == 0 ? 24 : 25);
    });
    ASSERT_EQ(by_run.size(), one_by_one.size());
    EXPECT_TRUE(by_run == one_by_one);
}

// On a terminal the view has already shown the screen before the run, so what it sends after
// the run must bring that screen to the model's.
TEST(GlyphRun, LeavesATerminalShowingTheSameScreenAsGlyphByGlyph)
{
    // What is compared is the screen after replaying the output, not the bytes sent: the two ways
    // of printing may send different updates as long as the picture and cursor agree.
    const auto screen_after = [](const std::function<void(Console&)>& print) {
        testing::FakeTerminal terminal;
        terminal.output_terminal = true;
        terminal.terminal_size = TerminalSize{80, 25};
        {
            Console console(terminal);
            console.clear_display();
            for (int line = 0; line < 10; ++line)
                console.print_text("banner line " + std::to_string(line), LineEnd::with);
            // The text is 36 bytes long, so the run starts at row 11, column 37. It has 44 columns
            // left there and 13 more window rows of 80, so scrolling begins after 1084 glyphs; the
            // counts from 1999 up pass that point.
            console.print_text("Busy flipping bits in file DATA.BIN ", LineEnd::without);
            console.flush();
            print(console);
            // Two more glyphs after the run depend on the cursor it left, so a wrong position
            // shows up on the screen as well.
            console.print_text("\xEA\xEA", LineEnd::with);
        }
        testing::Vt100Screen screen(80, 25);
        screen.apply(terminal.output);
        // The pending wrap is compared too, because a terminal can report the last column both
        // before and after that column has been filled.
        return std::make_tuple(screen.lines(), screen.cursor_row(), screen.cursor_column(), screen.wrap_pending());
    };
    for (const std::uint64_t count : {0, 1, 80, 81, 1999, 2000, 1'000'003}) {
        SCOPED_TRACE(count);
        const auto by_run = screen_after([&](Console& console) { console.print_glyph_run(count, 24, 25); });
        const auto one_by_one = screen_after([&](Console& console) {
            for (std::uint64_t index = 0; index < count; ++index)
                console.print_glyph(index % 2 == 0 ? 24 : 25);
        });
        EXPECT_EQ(by_run, one_by_one);
    }
}

} // namespace
} // namespace vrlx
