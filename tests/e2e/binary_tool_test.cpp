// The built VRLX on real files with redirected output: every end of a run, byte for byte.
#include "binary_tool/binary_texts.h"
#include "tests/support/expected_output.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <regex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;

// Each test writes a file into its own scratch directory, runs the built tool there, and checks
// the exit status, the output and the bytes left in the file. Expected contents come from
// xor_with_pens, which takes each pen as the bit pattern of a 32-bit float. Refused runs are
// compared with the original bytes, to show that nothing was written. Redirected lines end in CR
// LF, as in this banner.
const std::string kBanner = "Vorlix at your service. Control = VL6-0, modified 930305\r\n"
                            "Compiled 950404 expressly for HQTW B4N.\r\n";

std::string usage()
{
    return lines(binary_tool::kUsageLines);
}

// Banner, notice block and the complete progress line of a normal run.
std::string normal_run(std::string_view name_with_blank, std::uint64_t length, int passes)
{
    return kBanner + lines(binary_tool::kNoticeBlock) + progress_line(name_with_blank, length, passes);
}

// The report's address is ours to choose; everything around it is fixed.
void expect_failure_report(const std::string& output, const std::string& before, const std::string& message)
{
    // This must stop the helper when output is too short, because substr throws if it starts past
    // the end.
    ASSERT_GE(output.size(), before.size());
    EXPECT_EQ(output.substr(0, before.size()), before);
    // The message enters the pattern unescaped, so it must hold no characters special to a regex.
    // The whole remainder has to match, so output after the report also fails.
    const std::regex report("\r\n" + message + " in module VRLX     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(output.substr(before.size()), report)) << output.substr(before.size());
}

// The test framework builds a new fixture for each test, so no files carry over between tests.
// Within a test the directory is shared, which is why loops write their file again before each
// run.
class BinaryTool : public ::testing::Test {
protected:
    // The scratch directory is the working directory of the run, so tests can pass bare file
    // names.
    ToolResult run(const std::vector<std::string>& arguments, RunAs run_as = RunAs::current_user)
    {
        return run_tool(VRLX_BINARY_TOOL, arguments, m_directory.path(), run_as);
    }
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    ScratchDirectory m_directory;
};

TEST_F(BinaryTool, TypicalRunEncryptsWithEveryPenAndPrintsTheProgressLine)
{
    const std::string plain = random_bytes(1000, 1);
    write_file(file("DATA.BIN"), plain);

    const ToolResult result = run({"data.bin", "1", "0.25"});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, normal_run("DATA.BIN ", 1000, 2));
    // The patterns of 1.0 and 0.25 as 32-bit floats.
    const std::uint32_t pens[] = {0x3F800000, 0x3E800000};
    EXPECT_EQ(read_file(file("DATA.BIN")), xor_with_pens(plain, pens));
}

TEST_F(BinaryTool, EncryptsWithTheKeyBytesOfTheTabulatedPens)
{
    struct Case {
        const char* pen_word;
        std::uint32_t pattern;
    };
    // These words test reading and rounding. 123456789 has no exact float and becomes 123456792.
    // 1.0000000596046449 lies just above the midpoint between 1 and the next float, so it rounds
    // up. 7.1E-46 is just over half the smallest positive float and becomes that float, not 0. The
    // 39-digit number exceeds the largest float but is nearer to it than to overflow. &H10 is
    // hexadecimal 16, and D marks an exponent as E does.
    const Case cases[] = {
        {"123456789", 0x4CEB79A3},
        {"3.14159265358979", 0x40490FDB},
        {"1.0000000596046449", 0x3F800001},
        {"&H10", 0x41800000},
        {"2.5D-3", 0x3B23D70A},
        {"7.1E-46", 0x00000001},
        {"340282356234567890123456789012345678901", 0x7F7FFFFF},
    };
    const std::string plain = random_bytes(1300, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen_word);
        write_file(file("PEN.DAT"), plain);
        const ToolResult result = run({"PEN.DAT", c.pen_word});
        EXPECT_EQ(result.exit_status, 0);
        const std::uint32_t pens[] = {c.pattern};
        EXPECT_EQ(read_file(file("PEN.DAT")), xor_with_pens(plain, pens));
    }
}

TEST_F(BinaryTool, FileSizesGiveTheirGlyphs)
{
    // With blocks of 512 bytes these are no block at all, exactly two, and a single partial one.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1024}, std::size_t{300}}) {
        SCOPED_TRACE(length);
        const std::string plain = random_bytes(length, 3);
        write_file(file("SIZES"), plain);
        const ToolResult result = run({"SIZES", "7"});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, normal_run("SIZES ", length, 1));
        const std::uint32_t pens[] = {0x40E00000};
        EXPECT_EQ(read_file(file("SIZES")), xor_with_pens(plain, pens));
    }
}

TEST_F(BinaryTool, SamePenTwiceLeavesTheContent)
{
    const std::string plain = random_bytes(2000, 4);
    write_file(file("TWICE"), plain);
    // Both words give the same float, and XOR with the same key twice cancels out.
    EXPECT_EQ(run({"TWICE", "42", "42.0"}).exit_status, 0);
    EXPECT_EQ(read_file(file("TWICE")), plain);
}

TEST_F(BinaryTool, SecondRunWithThePensInAnotherOrderRestores)
{
    const std::string plain = random_bytes(5000, 5);
    write_file(file("AGAIN"), plain);
    EXPECT_EQ(run({"AGAIN", "1", "2", "3"}).exit_status, 0);
    // Guards the check below: a tool that did nothing would also end with the original content.
    // The order may change because XOR gives the same result in any order.
    EXPECT_NE(read_file(file("AGAIN")), plain);
    EXPECT_EQ(run({"AGAIN", "3", "1", "2"}).exit_status, 0);
    EXPECT_EQ(read_file(file("AGAIN")), plain);
}

TEST_F(BinaryTool, TakesTenPensAndRefusesAnEleventh)
{
    const std::string plain = random_bytes(700, 6);
    write_file(file("TEN"), plain);
    std::vector<std::string> arguments{"TEN"};
    for (int pen = 1; pen <= 10; ++pen)
        arguments.push_back(std::to_string(pen));
    const ToolResult ten = run(arguments);
    EXPECT_EQ(ten.exit_status, 0);
    EXPECT_EQ(ten.output, normal_run("TEN ", 700, 10));

    // The first run left the file encrypted, so the plain bytes are put back for the comparison
    // after the refusal.
    write_file(file("TEN"), plain);
    arguments.push_back("11");
    const ToolResult eleven = run(arguments);
    EXPECT_EQ(eleven.exit_status, 2);
    EXPECT_EQ(eleven.output, kBanner + "Too many pens. Encryption aborted.\r\n");
    EXPECT_EQ(read_file(file("TEN")), plain);
}

TEST_F(BinaryTool, RefusesPensNotAboveZero)
{
    struct Case {
        std::vector<std::string> pens;
        const char* shown;
    };
    // A number that is not negative is shown with a blank in place of its sign, and no zero stands
    // before the decimal point, so -0.05 appears as "-.05". HELLO reads as 0, and 1E-46 is too
    // small for a float and becomes 0. In the case with three pens the run ends at -0.05; reading
    // on to 1E400 would have given the overflow report instead.
    const Case cases[] = {
        {{"0"}, " 0"}, {{"-5"}, "-5"}, {{"HELLO"}, " 0"}, {{"3", "-0.05", "1E400"}, "-.05"}, {{"1E-46"}, " 0"},
    };
    const std::string plain = random_bytes(100, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        write_file(file("PENS"), plain);
        std::vector<std::string> arguments{"PENS"};
        arguments.insert(arguments.end(), c.pens.begin(), c.pens.end());
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.output, kBanner + "Illegal personal encryption number of " + c.shown + " \r\n");
        EXPECT_EQ(read_file(file("PENS")), plain);
    }
}

TEST_F(BinaryTool, OverflowingPenEndsWithTheFailureReport)
{
    const std::string plain = random_bytes(100, 8);
    // The second value is just past the point where rounding still gives the largest float. The
    // valid pen 5 comes first, so the unchanged file shows that no pen is applied before all are
    // read.
    for (const char* pen : {"1E400", "3.4028236E38"}) {
        SCOPED_TRACE(pen);
        write_file(file("BIG"), plain);
        const ToolResult result = run({"BIG", "5", pen});
        EXPECT_EQ(result.exit_status, 6);
        expect_failure_report(result.output, kBanner, "Overflow");
        EXPECT_EQ(read_file(file("BIG")), plain);
    }
}

TEST_F(BinaryTool, WrongCommandShapesPrintTheUsageLines)
{
    write_file(file("ALONE"), "x");
    // A run needs a name and at least one pen. Blanks alone count as neither, and a tab does not
    // separate, so "ALONE\t5" is one word without a pen.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"ALONE"}, {"   "}, {"ALONE", "   "}, {"ALONE\t5"}}) {
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.output, kBanner + usage());
    }
    EXPECT_EQ(read_file(file("ALONE")), "x");
}

TEST_F(BinaryTool, MissingFileIsReportedBeforeAnyPenIsRead)
{
    // The pen -1 would end the run with status 2, so status 53 shows that the file is looked for
    // first.
    const ToolResult result = run({"NOSUCH.FIL", "-1", "HELLO"});
    EXPECT_EQ(result.exit_status, 53);
    expect_failure_report(result.output, kBanner, "File not found");
    // Opening the file must not create it.
    EXPECT_FALSE(std::filesystem::exists(file("NOSUCH.FIL")));
}

TEST_F(BinaryTool, ReadOnlyFileFailsAtTheFirstWriteAndStaysUnchanged)
{
    if (::geteuid() != 0 && ::access(file("").c_str(), W_OK) != 0)
        GTEST_SKIP() << "needs root to drop to another user, or a writable directory";
    const std::string plain = random_bytes(1500, 9);
    write_file(file("LOCKED.TXT"), plain);
    std::filesystem::permissions(file("LOCKED.TXT"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
    // Root may write whatever the permission bits say, so under root the tool has to run as
    // another user for the write to fail.
    const RunAs run_as = ::geteuid() == 0 ? RunAs::unprivileged_user : RunAs::current_user;

    const ToolResult result = run({"LOCKED.TXT", "99"}, run_as);

    EXPECT_EQ(result.exit_status, 75);
    // The progress line breaks off after two glyphs: the run got as far as the notice and the file
    // name, then failed on its first block.
    const std::uint8_t first[] = {224, 24};
    RedirectedLine progress;
    progress.item("Busy flipping bits in file ").item("LOCKED.TXT ").glyphs(first);
    expect_failure_report(result.output, kBanner + lines(binary_tool::kNoticeBlock) + progress.bytes(),
                          "Path/File access error");
    EXPECT_EQ(read_file(file("LOCKED.TXT")), plain);
}

TEST_F(BinaryTool, FileInUseByAnotherRunIsRefusedUntouched)
{
    const std::string plain = random_bytes(2000, 11);
    write_file(file("BUSY.DAT"), plain);
    // An flock lock belongs to the open file, not to its access mode, so a read-only descriptor
    // can hold an exclusive one. It lasts until the close after the run.
    const int holder = ::open(file("BUSY.DAT").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const ToolResult result = run({"BUSY.DAT", "5"});
    ::close(holder);

    EXPECT_EQ(result.exit_status, 70);
    // Only the banner comes before the report, so the refusal happens before the notice block is
    // printed.
    expect_failure_report(result.output, kBanner, "Permission denied");
    EXPECT_EQ(read_file(file("BUSY.DAT")), plain);
}

TEST_F(BinaryTool, EncryptsFilesBeyondTheSixteenBitBlockCount)
{
    // 32,768 whole blocks and a tail: one more block than a 16-bit count holds.
    const std::uint64_t length = 32768ull * 512 + 100;
    {
        write_file(file("HUGE.BIN"), "");
        // Growing the file fills it with zero bytes, so after the run it holds the bare key
        // stream.
        std::filesystem::resize_file(file("HUGE.BIN"), length);
    }
    const ToolResult result = run({"HUGE.BIN", "0.1"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, normal_run("HUGE.BIN ", length, 1));
    const std::uint32_t pens[] = {0x3DCCCCCD};
    const std::string content = read_file(file("HUGE.BIN"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing some 16 million bytes.
    EXPECT_TRUE(content == xor_with_pens(std::string(length, '\0'), pens));
}

TEST_F(BinaryTool, ClosedStandardOutputDoesNotStopTheWork)
{
    const std::string plain = random_bytes(3000, 10);
    write_file(file("QUIET"), plain);
    const ToolResult result =
        run_tool(VRLX_BINARY_TOOL, {"QUIET", "8"}, m_directory.path(), RunAs::current_user, Output::closed_pipe);
    // Writing to a pipe without a reader raises SIGPIPE, so both values matter: no signal ended
    // the run, and the failed output did not change its status.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0);
    const std::uint32_t pens[] = {0x41000000};
    EXPECT_EQ(read_file(file("QUIET")), xor_with_pens(plain, pens));
}

TEST_F(BinaryTool, ClosedStandardOutputDescriptorNeverReachesTheFile)
{
    // Enough glyphs that the console must write while the file is still open.
    const std::string plain = random_bytes(4u << 20, 13);
    write_file(file("OPEN.DAT"), plain);
    std::vector<std::string> arguments{"OPEN.DAT"};
    std::vector<std::uint32_t> pens;
    for (int pen = 1; pen <= 10; ++pen) {
        arguments.push_back(std::to_string(pen));
        // Small whole numbers are exact as floats, so the cast gives the same pattern as reading
        // the word.
        pens.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(pen)));
    }
    // POSIX gives a newly opened file the lowest free descriptor. With descriptor 1 closed, the
    // data file could receive that number and console output would then be written into it.
    const ToolResult result =
        run_tool(VRLX_BINARY_TOOL, arguments, m_directory.path(), RunAs::current_user, Output::closed_descriptor);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(read_file(file("OPEN.DAT")) == xor_with_pens(plain, pens));
}

TEST_F(BinaryTool, FileSizeLimitIsReportedAsAFullDisk)
{
    write_file(file("LIMIT.DAT"), random_bytes(200000, 12));
    // The limit counts blocks of 512 or 1024 bytes depending on the shell, at most 102,400 bytes,
    // so 200,000 exceed it either way. Through exec the tool replaces the shell, so the signal and
    // status are its own. By default, passing the limit raises SIGXFSZ and ends the process.
    const ToolResult result =
        run_tool("/bin/sh", {"-c", std::string("ulimit -f 100 && exec ") + VRLX_BINARY_TOOL + " LIMIT.DAT 5"},
                 m_directory.path());
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 61);
    EXPECT_NE(result.output.find("\r\nDisk full in module VRLX     at address "), std::string::npos) << result.output;
}

TEST_F(BinaryTool, ShippedSampleDecryptsWithThePenItsNoticeNames)
{
    // The tool rewrites its file in place, so the test works on a copy and leaves the shipped
    // sample as it is.
    std::filesystem::copy_file(std::filesystem::path(VRLX_SOURCE_DIR) / "docs" / "SAMPLE.VRX", file("SAMPLE.VRX"));
    ASSERT_EQ(run({"SAMPLE.VRX", "1234.5"}).exit_status, 0);
    const std::string text = read_file(file("SAMPLE.VRX"));
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins without fixing the rest.
    EXPECT_EQ(text.rfind("If you can read this, VRLX and your pen agree.", 0), 0u) << text;
}

} // namespace
} // namespace vrlx
