// Console with standard output redirected: the bytes, byte for byte, and when they go out.
#include "core/console/redirected_output.h"

#include "core/console/console.h"
#include "tests/support/fake_terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vrlx {
namespace {

// Runs print on a console of its own and returns the bytes that reached the output. The fake
// terminal keeps its defaults, so output_terminal is not set and the console takes the redirected
// path. A fresh console per call means that each case starts at column 1.
std::string printed(const std::function<void(Console&)>& print)
{
    testing::FakeTerminal terminal;
    {
        // The inner block destroys the console before the output is read. Bytes still held back go
        // out at that point, so reading inside the block would miss them.
        Console console(terminal);
        print(console);
    }
    return terminal.output;
}

TEST(RedirectedOutput, WritesTheBytesWithEachLineEndAsCarriageReturnLineFeed)
{
    struct Case {
        std::function<void(Console&)> print;
        std::string bytes;
        const char* why;
    };
    // An item goes out whole on a line of 80 columns. After 70 bytes an item of 10 ends exactly at
    // column 80 and stays, while one of 11 would need 81 and gets a line end in front of it.
    const std::string seventy(70, 'x');
    const std::string eighty(80, 'x');
    const Case cases[] = {
        {[](Console& c) { c.print_text("Vorlix", LineEnd::with); }, "Vorlix\r\n", "a line end"},
        {[](Console& c) { c.print_text("a\nb\rc", LineEnd::without); }, "a\r\nb\r\nc", "10 and 13 inside a text"},
        {[](Console& c) {
             // Five text bytes and seven glyphs make the 12 given as the length of the expected
             // string. Without that length the string would stop at the zero byte.
             c.print_text("Busy ", LineEnd::without);
             for (const int glyph : {224, 24, 25, 18, 0, 7, 12})
                 c.print_glyph(static_cast<std::uint8_t>(glyph));
         },
         std::string("Busy \xE0\x18\x19\x12\0\a\f", 12), "other bytes as they are"},
        {[&](Console& c) {
             c.print_text(seventy, LineEnd::without);
             c.print_text("ten bytes!", LineEnd::without);
         },
         seventy + "ten bytes!", "exactly the room left"},
        {[&](Console& c) {
             c.print_text(seventy, LineEnd::without);
             c.print_text("eleven byte", LineEnd::without);
         },
         seventy + "\r\neleven byte", "one byte more than the room left"},
        {[&](Console& c) {
             // One byte is enough to move off column 1, so the 256 bytes that follow get a line
             // end first, and so do the next 256.
             c.print_text("x", LineEnd::without);
             c.print_text(std::string(256, 'y'), LineEnd::without);
             c.print_text(std::string(256, 'z'), LineEnd::without);
         },
         "x\r\n" + std::string(256, 'y') + "\r\n" + std::string(256, 'z'), "256 bytes never fit"},
        {[](Console& c) { c.print_text(std::string(300, 'y'), LineEnd::with); }, std::string(300, 'y') + "\r\n",
         "but go on at column 1 without a line end first"},
        {[&](Console& c) {
             // With stops every eight columns the first tab uses 8 columns, and 72 more fill the
             // line to 80. The next item therefore starts a new line. Counted as a single column,
             // the tab would have left room for it.
             c.print_text("\t", LineEnd::without);
             c.print_text(std::string(72, 'x'), LineEnd::without);
             c.print_text("a\t", LineEnd::without);
             c.print_text(std::string(65, 'x'), LineEnd::without);
         },
         "\t" + std::string(72, 'x') + "\r\na\t" + std::string(65, 'x'), "a tab counts to the next stop"},
        {[&](Console& c) {
             // After byte 11 a full 80 bytes fit without a line end, although two letters came
             // before it. Byte 12 meets a full line, so it is preceded by a line end, and the next
             // 80 bytes again fit.
             c.print_text("ab\v", LineEnd::without);
             c.print_text(eighty, LineEnd::without);
             c.print_text("\f", LineEnd::without);
             c.print_text(eighty, LineEnd::without);
         },
         "ab\v" + eighty + "\r\n\f" + eighty, "11 and 12 count the column from 1"},
        {[&](Console& c) {
             c.print_text(eighty, LineEnd::without);
             c.print_text("", LineEnd::with);
         },
         eighty + "\r\n", "an empty item fits at the end of a full line"},
        {[](Console& c) {
             c.clear_display();
             c.print_text("after", LineEnd::without);
             c.clear_display();
         },
         "after", "clearing the display writes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(printed(c.print), c.bytes);
    }
}

TEST(RedirectedOutput, HoldsTheBytesUntilFlushedOrDestroyed)
{
    testing::FakeTerminal terminal;
    {
        Console console(terminal);
        console.print_text("one", LineEnd::with);
        console.print_text("two", LineEnd::without);
        // Even a finished line stays in the buffer: a line end does not cause a write.
        EXPECT_EQ(terminal.output, "");
        console.flush();
        EXPECT_EQ(terminal.output, "one\r\ntwo");
        console.print_text("three", LineEnd::without);
        EXPECT_EQ(terminal.output, "one\r\ntwo");
    }
    EXPECT_EQ(terminal.output, "one\r\ntwothree");
}

// Memory does not grow with the output: a full buffer goes out before the next print.
TEST(RedirectedOutput, WritesALongRunAsItGoesWithoutLosingAByte)
{
    testing::FakeTerminal terminal;
    std::string expected;
    {
        Console console(terminal);
        // Runs past twice the buffer size, so at least one write has to happen while the console
        // is still alive.
        for (int line = 0; expected.size() <= 2 * RedirectedOutput::kBufferSize; ++line) {
            const std::string text = "line " + std::to_string(line);
            console.print_text(text, LineEnd::with);
            expected += text + "\r\n";
        }
        EXPECT_GE(terminal.output.size(), RedirectedOutput::kBufferSize);
        // How much has gone out at this moment is left open. It must be an unbroken beginning of
        // the expected bytes, and the rest follows when the console is destroyed.
        EXPECT_TRUE(expected.starts_with(terminal.output));
    }
    EXPECT_EQ(terminal.output, expected);
}

} // namespace
} // namespace vrlx
