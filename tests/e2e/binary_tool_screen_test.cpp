// A real VRLX run on an 80 by 25 terminal: the screen it leaves and where the cursor stands.
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace vrlx {
namespace {

// Runs the built tool inside a tmux session and, after it exits with 0, compares the whole screen
// and the cursor position with what a user should see. Without tmux the test is skipped and does
// not fail. The session stays open after the exit so that its screen can still be read.
TEST(BinaryToolScreen, ShowsTheBannerNoticeAndProgressLine)
{
    if (!testing::TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    testing::ScratchDirectory directory;
    testing::write_file(directory / "DATA.BIN", std::string(1000, 'x'));
    std::string shown = (directory / "DATA.BIN").string();
    // The progress line shows the whole path in upper case, directories included. The parameter is
    // unsigned char because toupper is undefined for negative values other than EOF.
    std::transform(shown.begin(), shown.end(), shown.begin(), [](unsigned char c) { return std::toupper(c); });

    // The argument says data.bin while the file is DATA.BIN, so the tool must also find the file
    // under its upper-case name.
    testing::TmuxSession session({VRLX_BINARY_TOOL, (directory / "data.bin").string(), "1", "0.25"});
    ASSERT_EQ(session.wait_for_exit(), 0);

    std::vector<std::string> expected = {
        "Vorlix at your service. Control = VL6-0, modified 930305",
        "Compiled 950404 expressly for HQTW B4N.",
        "Your file is rewritten in place, block by block; no copy of it is kept.",
        "The cipher is a legacy format kept for old files, not modern cryptography.",
        "Further documentation in VRLX.DOX",
        "Source code in VRLX6.666  Encrypted, of course!",
        "Sample file SAMPLE.VRX is encrypted with pen 1234.5 - try it on a copy.",
        "Busy flipping bits in file " + shown + " α↑↕↑↕ΩΩ",
    };
    // The added lines are empty, so anything left further down the screen fails the comparison.
    expected.resize(25);
    EXPECT_EQ(session.screen_lines(), expected);
    const testing::ScreenPosition cursor = session.cursor();
    // Eight lines are printed and the last one is ended, which puts the cursor at the start of the
    // ninth, counting from 1.
    EXPECT_EQ(cursor.row, 9);
    EXPECT_EQ(cursor.column, 1);
}

} // namespace
} // namespace vrlx
