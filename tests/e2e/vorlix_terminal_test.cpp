// vorlix at a real terminal: pens typed without echo, and binary results kept off the screen.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;

// Gives each test a scratch directory of its own holding SAMPLE.VRX. The same directory is handed
// to every VorlixTerminal, so a relative name in the arguments and the path from file() mean the
// same file.
class VorlixTerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is then not run, so no terminal is ever
        // started without tmux.
        if (!VorlixTerminal::available())
            GTEST_SKIP() << "tmux is not installed";
        std::filesystem::copy_file(std::filesystem::path(VRLX_SOURCE_DIR) / "docs" / "SAMPLE.VRX", file("SAMPLE.VRX"));
    }
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    // Outlives the terminals, which are locals of the test bodies and so are destroyed before the
    // fixture's members.
    ScratchDirectory m_directory;
};

// Each line is typed only once its prompt is on the screen, so the keys cannot arrive before the
// program asks. The empty answer to the second prompt ends the list at one pen.
TEST_F(VorlixTerminalTest, ReadsPensWithoutEchoUntilAnEmptyLine)
{
    VorlixTerminal terminal({"decrypt", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    ASSERT_TRUE(terminal.wait_for("Pen 1:"));
    terminal.type_line("1234.5");
    ASSERT_TRUE(terminal.wait_for("Pen 2:"));
    terminal.type_line("");
    EXPECT_EQ(terminal.wait_for_exit(), 0) << terminal.screen();
    // The screen is read after the exit, when all the program's own output is there too, so a pen
    // shown at the prompt or repeated later would both be found.
    EXPECT_EQ(terminal.screen().find("1234.5"), std::string::npos) << terminal.screen();
    EXPECT_TRUE(read_file(file("sample.txt")).starts_with("If you can read this"));
}

TEST_F(VorlixTerminalTest, EncryptAsksTwiceAndRefusesAMismatch)
{
    write_file(file("plain.txt"), "some text\n");
    VorlixTerminal terminal({"encrypt", "plain.txt", "-o", "cipher.vrx"}, m_directory.path());
    ASSERT_TRUE(terminal.wait_for("Pen 1:"));
    terminal.type_line("42");
    ASSERT_TRUE(terminal.wait_for("Pen 2:"));
    terminal.type_line("");
    ASSERT_TRUE(terminal.wait_for("Pen 1 again:"));
    // The first list was 42 alone, so 43 differs at its first pen. Nothing more is typed: that one
    // answer must be enough to end the run with status 1.
    terminal.type_line("43");
    EXPECT_EQ(terminal.wait_for_exit(), 1);
    EXPECT_NE(terminal.screen().find("the second list differs from the first"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file("cipher.vrx")));
}

// Pasted lines reach the terminal before the program asks for them; none may be lost.
TEST_F(VorlixTerminalTest, ReadsEveryPenPastedAhead)
{
    write_file(file("private.txt"), "a private text\n");
    VorlixTerminal terminal({"encrypt", "-o", "paste.vrx", "private.txt"}, m_directory.path());
    ASSERT_TRUE(terminal.wait_for("Pen 1:"));
    terminal.paste("11\n22\n");
    ASSERT_TRUE(terminal.wait_for("Pen 3:")) << terminal.screen();
    terminal.press_enter(1);
    ASSERT_TRUE(terminal.wait_for("Pen 1 again:")) << terminal.screen();
    terminal.paste("11\n22\n");
    ASSERT_EQ(terminal.wait_for_exit(), 0) << terminal.screen();

    write_file(file("pens"), "11\n22\n");
    const auto decrypted = run_vorlix({"decrypt", "--pen-file", "pens", "paste.vrx"}, m_directory.path());
    EXPECT_EQ(decrypted.output, "a private text\n") << decrypted.error;
}

// An Enter too many after the list is no command for the shell.
TEST_F(VorlixTerminalTest, LeavesNoStrayEnterForTheShell)
{
    VorlixTerminal terminal({"decrypt", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    ASSERT_TRUE(terminal.wait_for("Pen 1:"));
    terminal.paste("1234.5\n\n\n");
    EXPECT_EQ(terminal.wait_for_exit(), 0) << terminal.screen();
    EXPECT_TRUE(read_file(file("sample.txt")).starts_with("If you can read this"));
    EXPECT_EQ(terminal.left_for_the_shell(), "");
}

// Neither command has -o, so the result goes to standard output, which is the terminal here. The
// pens come from a file, so no prompt has to be answered.
TEST_F(VorlixTerminalTest, ShowsTextButRefusesBinaryOnTheTerminal)
{
    write_file(file("pen"), "1234.5\n");
    VorlixTerminal text({"decrypt", "--pen-file", "pen", "SAMPLE.VRX"}, m_directory.path());
    EXPECT_EQ(text.wait_for_exit(), 0);
    EXPECT_NE(text.screen().find("If you can read this, VRLX and your pen agree."), std::string::npos);

    // The same file with another pen is noise.
    write_file(file("other pen"), "4321\n");
    VorlixTerminal binary({"decrypt", "--pen-file", "other pen", "SAMPLE.VRX"}, m_directory.path());
    EXPECT_EQ(binary.wait_for_exit(), 1);
    EXPECT_NE(binary.screen().find("vorlix: standard output: is a terminal and the result is not text"),
              std::string::npos)
        << binary.screen();
}

} // namespace
} // namespace vrlx
