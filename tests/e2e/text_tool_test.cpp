// The built VRLXT on real files with redirected output: every end of a run, byte for byte.
#include "tests/support/expected_output.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"
#include "text_tool/text_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace vrlx {
namespace {

using namespace vrlx::testing;

const std::string kBanner = "Vorlix at your service. Control = VLXT1-0, modified 940407\r\n"
                            "Compiled 950404 expressly for HQTW B4N.\r\n"
                            "Text version. Strips high bit, leaves control characters & space.\r\n";
// The single nearest to e, as its bit pattern. Pens are given to shift_with_pens as patterns, so
// no decimal conversion in the test can blur which single the tool used.
constexpr std::uint32_t kReplacement = 0x402DF854;

std::string opening(const std::string& echo)
{
    return kBanner + echo + "\r\n";
}

// The whole output of a run that succeeds. The name must come with its trailing blank, as in
// "NOTE.TXT "; length is the file's size in bytes and passes the number of pens.
std::string normal_run(const std::string& echo, std::string_view name_with_blank, std::uint64_t length, int passes)
{
    return opening(echo) + lines(text_tool::kNoticeBlock) + progress_line(name_with_blank, length, passes);
}

// GoogleTest makes a new fixture for each test, so each starts in a scratch directory of its own.
// The tool runs with that directory as its current one, which is why bare names are enough in the
// arguments.
class TextTool : public ::testing::Test {
protected:
    ToolResult run(const std::vector<std::string>& arguments)
    {
        return run_tool(VRLX_TEXT_TOOL, arguments, m_directory.path());
    }
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    ScratchDirectory m_directory;
};

// The echo is in capitals and shows one asterisk for each character of a pen, but keeps blanks: "
// -3.5" becomes two blanks and "****", and with the blank that joins the arguments three stand
// before it. The lower-case name still has to find NOTE.TXT.
TEST_F(TextTool, EncryptsAndMasksThePensInTheEcho)
{
    const std::string plain = "Dear reader,\r\n\tthe key is under the mat. {127:\x7F} ~end~\r\n";
    write_file(file("NOTE.TXT"), plain);

    const ToolResult result = run({"e", "note.txt", "12", "  -3.5"});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, normal_run("E NOTE.TXT **   ****", "NOTE.TXT ", plain.size(), 2));
    // 12 and 3.5 as singles: the minus sign of -3.5 is dropped, or the second pattern would be
    // 0xC0600000.
    const std::uint32_t pens[] = {0x41400000, 0x40600000};
    EXPECT_EQ(read_file(file("NOTE.TXT")), shift_with_pens(plain, pens, TextDirection::encrypt));
}

TEST_F(TextTool, ModeLettersOfEitherCaseAndLongerWords)
{
    struct Case {
        const char* mode_word;
        TextDirection direction;
    };
    // The first letter decides, in either case: "encrypt" works as E and "Dx" as D.
    const Case cases[] = {{"E", TextDirection::encrypt},       {"e", TextDirection::encrypt},
                          {"encrypt", TextDirection::encrypt}, {"D", TextDirection::decrypt},
                          {"d", TextDirection::decrypt},       {"Dx", TextDirection::decrypt}};
    const std::string plain = random_bytes(1024, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode_word);
        // The tool rewrites the file in place, so each case needs the plain bytes put back first.
        write_file(file("MODES"), plain);
        const ToolResult result = run({c.mode_word, "MODES", "77"});
        EXPECT_EQ(result.exit_status, 0);
        const std::uint32_t pens[] = {0x429A0000};
        EXPECT_EQ(read_file(file("MODES")), shift_with_pens(plain, pens, c.direction));
    }
}

TEST_F(TextTool, DecryptWithThePensInAnotherOrderRestoresSevenBitText)
{
    const std::string plain = random_bytes(3000, 2);
    write_file(file("ROUND"), plain);
    // Encrypting with 1.5, 2, 300 and decrypting with 300, 1.5, 2 must cancel out: the order of
    // the passes has no effect on the result.
    EXPECT_EQ(run({"E", "ROUND", "1.5", "2", "300"}).exit_status, 0);
    EXPECT_EQ(run({"D", "ROUND", "300", "1.5", "2"}).exit_status, 0);
    std::string seven_bit = plain;
    // The high bit is lost in encryption and cannot come back, so the expected text is the plain
    // one modulo 128. The cast to unsigned comes first because char may be signed: byte 0xE9 would
    // be -23, and -23 % 128 stays -23, where 233 % 128 gives the 105 wanted.
    for (char& byte : seven_bit)
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) % 128);
    EXPECT_EQ(read_file(file("ROUND")), seven_bit);
}

// Singles near e lie about 2.4E-7 apart, so 2.718281828 and 2.7182817 both round to 2.71828175,
// the replacement itself; the second also shows its sign being dropped.
TEST_F(TextTool, ZeroOneMinusOneAndWordsAllBecomeTheReplacementPen)
{
    const std::string plain = random_bytes(900, 3);
    const std::uint32_t pens[] = {kReplacement};
    const std::string expected = shift_with_pens(plain, pens, TextDirection::encrypt);
    // e typed to more digits reads as the replacement's pattern; "2.718282" itself is the
    // next single up, although both print as 2.718282.
    for (const char* pen : {"0", "1", "-1", "WORD", "2.718281828", "-2.7182817"}) {
        SCOPED_TRACE(pen);
        write_file(file("FOLD"), plain);
        EXPECT_EQ(run({"E", "FOLD", pen}).exit_status, 0);
        EXPECT_EQ(read_file(file("FOLD")), expected);
    }
}

TEST_F(TextTool, WrongShapesPrintTheUsageLines)
{
    write_file(file("THERE"), "abc");
    struct Case {
        std::vector<std::string> arguments;
        const char* echo;
    };
    // Masking goes by position, not by whether the line is valid: the 5 after the unknown mode X
    // is still hidden. A pen of blanks counts as no pen and is echoed as it stands, three blanks
    // after the joining one.
    const Case cases[] = {
        {{}, ""},
        {{"E"}, "E"},
        {{"E", "THERE"}, "E THERE"},
        {{"X", "THERE", "5"}, "X THERE *"},
        {{"E", "THERE", "   "}, "E THERE    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.echo);
        const ToolResult result = run(c.arguments);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.output, opening(c.echo) + lines(text_tool::kUsageLines));
    }
    // None of the five lines may have touched the file, not even those that name it.
    EXPECT_EQ(read_file(file("THERE")), "abc");
}

// The eleven pens are wrong twice over, one too many and each beyond the range of a single. That
// the file's message comes alone, with its own status, shows that the file is checked before the
// pens are counted or converted.
TEST_F(TextTool, FailedFileCheckPrintsItsOneMessageAndReadsNoPen)
{
    struct Case {
        const char* name;
        const char* message;
        int status;
    };
    const Case cases[] = {
        {"MISSING.TXT", "Vorlix can't find MISSING.TXT \r\n", 53},
        {"A+B.TXT", "Vorlix can't understand A+B.TXT \r\n", 64},
        {"D:NOTE.TXT", "You have committed unpardonable error # 68 \r\n", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"E", c.name};
        std::string echo = std::string("E ") + c.name;
        for (int pen = 1; pen <= 11; ++pen) {
            arguments.push_back("1E400");
            echo += " *****";
        }
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.output, opening(echo) + c.message);
    }
    // A name that is not found must not be created, and no working file may stay behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_directory.path()));
}

// Ten pens are the most a run takes. The echo still masks all eleven, with two asterisks each for
// 10 and 11, and the refusal comes before the file is changed.
TEST_F(TextTool, RefusesAnEleventhPen)
{
    write_file(file("MANY"), "some text");
    std::vector<std::string> arguments{"D", "MANY"};
    for (int pen = 1; pen <= 11; ++pen)
        arguments.push_back(std::to_string(pen));
    const ToolResult result = run(arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, opening("D MANY * * * * * * * * * ** **") + "Too many PENs. Encryption aborted.\r\n");
    EXPECT_EQ(read_file(file("MANY")), "some text");
}

// 4E38 lies above the largest single, about 3.4E38. Unlike a word or a zero it is not replaced by
// another pen but ends the run with status 6.
TEST_F(TextTool, PenBeyondTheSingleRangeEndsWithTheFailureReport)
{
    write_file(file("BIG"), "some text");
    const ToolResult result = run({"E", "BIG", "4E38"});
    EXPECT_EQ(result.exit_status, 6);
    const std::string before = opening("E BIG ****");
    // Without this stop, substr below would throw on an output shorter than the opening.
    ASSERT_GE(result.output.size(), before.size());
    EXPECT_EQ(result.output.substr(0, before.size()), before);
    // The address is not fixed, so only its form is checked; regex_match must use up the whole
    // rest, so nothing may follow the report.
    EXPECT_TRUE(std::regex_match(
        result.output.substr(before.size()),
        std::regex("\r\nOverflow in line 0 of module VRLXT    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << result.output;
    EXPECT_EQ(read_file(file("BIG")), "some text");
}

TEST_F(TextTool, SizesGiveTheBinaryToolsGlyphs)
{
    // An empty file is a normal run too, with status 0 and the full set of lines.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1024}, std::size_t{700}}) {
        SCOPED_TRACE(length);
        const std::string plain = random_bytes(length, 4);
        write_file(file("SIZES"), plain);
        const ToolResult result = run({"E", "SIZES", "5"});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, normal_run("E SIZES *", "SIZES ", length, 1));
        const std::uint32_t pens[] = {0x40A00000};
        EXPECT_EQ(read_file(file("SIZES")), shift_with_pens(plain, pens, TextDirection::encrypt));
    }
}

TEST_F(TextTool, ControlCharactersAndBlanksStayAndHighBytesLoseTheirTopBit)
{
    std::string plain;
    for (int code = 0; code < 256; ++code)
        plain += static_cast<char>(code);
    write_file(file("ALL"), plain);
    EXPECT_EQ(run({"E", "ALL", "9"}).exit_status, 0);
    const std::string encrypted = read_file(file("ALL"));
    const std::uint32_t pens[] = {0x41100000};
    EXPECT_EQ(encrypted, shift_with_pens(plain, pens, TextDirection::encrypt));
    // Codes 33 to 63, 64 to 95 and 96 to 127 form three bands, and a character stays in its own.
    // Code 193 loses its top bit and becomes 65, so its result must lie between 64 and 95. Code
    // 160 becomes 32, a blank, and is not shifted.
    for (int code = 0; code < 256; ++code) {
        const int seven = code % 128;
        const int got = static_cast<std::uint8_t>(encrypted[static_cast<std::size_t>(code)]);
        if (seven <= 32)
            EXPECT_EQ(got, seven) << code;
        else
            EXPECT_EQ(seven < 64 ? 1 : seven < 96 ? 2 : 3, got < 64 ? 1 : got < 96 ? 2 : 3) << code;
    }
}

} // namespace
} // namespace vrlx
