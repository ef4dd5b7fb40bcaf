// The console on a real terminal (a tmux pane) and on real redirections: what the screen
// shows, where the cursor is left, and that a closed pipe ends nothing.
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vrlx {
namespace {

// The console demo runs once in a tmux pane and twice through the shell, so the same output is
// checked as drawn glyphs, as raw bytes and against a pipe that closes early.
std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int time = 0; time < times; ++time)
        result += text;
    return result;
}

TEST(ConsoleScreen, ShowsGlyphPicturesWrapsAndScrollsTheWindowInARealTerminal)
{
    if (!testing::TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    testing::TmuxSession session({VRLX_CONSOLE_DEMO, "screen"});
    ASSERT_EQ(session.wait_for_exit(), 0);

    // The arrows run on across the wrap: "Busy " and 75 arrows fill 80 columns, and the next row
    // takes up with ↓ for the last 25. The NUL between █ and ⌂ shows as a blank.
    std::vector<std::string> expected = {
        "Glyphs: ↑↓↕αΩ☺♥░█ ⌂", "Busy " + repeated("↑↓", 37) + "↑", repeated("↓↑", 12) + "↓ΩΩ",
        std::string(59, '-'),  "does not fit in what is left",     "a       b       c",
    };
    for (int line = 1; line <= 17; ++line)
        expected.push_back("Line " + std::to_string(line));
    expected.push_back("Done");
    expected.push_back("");
    EXPECT_EQ(session.screen_lines(), expected);
    const testing::ScreenPosition cursor = session.cursor();
    // Counted from 1, this is the row of "Done", with the cursor just after its four letters; the
    // 25th row stays empty.
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.column, 5);
}

TEST(ConsoleScreen, WritesTheBytesThemselvesWhenRedirectedToAFile)
{
    const testing::ScratchDirectory directory;
    const auto output = directory / "output";
    const std::string command = std::string("'") + VRLX_CONSOLE_DEMO + "' screen > '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bytes = testing::read_file(output);
    // The explicit length keeps the bytes after the embedded NUL, where a plain C string would
    // end.
    const std::string start("Scrolled away\r\nGlyphs: \x18\x19\x12\xE0\xEA\x01\x03\xB0\xDB\0\x7F\r\n", 36);
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    EXPECT_TRUE(bytes.ends_with("Line 17\r\nDone"));
}

TEST(ConsoleScreen, EndsNormallyWhenTheReaderClosesThePipe)
{
    const testing::ScratchDirectory directory;
    const auto status = directory / "status";
    // The subshell saves the demo's own status, because the pipeline returns that of head, which
    // quits after 1000 bytes.
    const std::string command = std::string("('") + VRLX_CONSOLE_DEMO + "' flood; echo $? > '" + status.string() +
                                "') | head -c 1000 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testing::read_file(status), "0\n");
}

} // namespace
} // namespace vrlx
