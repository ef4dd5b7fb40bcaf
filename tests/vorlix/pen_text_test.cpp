// A pen typed to vorlix gives the single that the same word gives on a legacy command line.
#include "vorlix/pen_text.h"

#include "ciphers/run_kind.h"
#include "core/failures/run_time_failure.h"
#include "vorlix/vorlix_failure.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace vrlx {
namespace {

std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

const std::uint32_t kReplacement = bits(kReplacementPen);
// The reader's window of 255 characters starts after the base letter: the 1 is its last.
const std::string kLongHexadecimalOne = "&H" + std::string(254, '0') + "1";

struct PenCase {
    const char* line;
    std::uint32_t binary; // 0: refused
    std::uint32_t text;
    const char* why;
};

TEST(PenText, GivesTheLegacySingleInBothFormats)
{
    const PenCase cases[] = {
        {"1234.5", 0x449A5000, 0x449A5000, "the shipped sample's pen"},
        {"  1234.5\t\r", 0x449A5000, 0x449A5000, "blanks, a tab and a carriage return around it"},
        {"&h10", 0x41800000, 0x41800000, "hexadecimal in small letters, upper-cased as the tail is"},
        {"&HFFFF", 0, kReplacement, "-1 in 16 bits: refused, or replaced as magnitude 1"},
        {"&17", 0x41700000, 0x41700000, "octal without its letter"},
        {"1e5", 0x47C35000, 0x47C35000, "a small exponent letter"},
        {"2.5d-3", 0x3B23D70A, 0x3B23D70A, "the double exponent letter"},
        {"5%", 0x40A00000, 0x40A00000, "a fitting type mark"},
        {"-5", 0, 0x40A00000, "negative: refused, or its magnitude"},
        {"0", 0, kReplacement, "zero: refused, or the replacement pen"},
        {"-", 0, kReplacement, "a sign alone reads as zero"},
        {"1e", 0x3F800000, kReplacement, "an exponent letter without digits is still read"},
        {"&H1F&", 0x41F80000, 0x41F80000, "hexadecimal with a long-integer mark"},
        {kLongHexadecimalOne.c_str(), 0x3F800000, kReplacement, "255 characters after the base letter, all read"},
        {"1", 0x3F800000, kReplacement, "one is replaced in the text format only"},
        {"1.00000005960464478", 0x3F800000, kReplacement, "the legacy double rounding, not correct rounding"},
        {"0.000000000000000000000000000000000000000000001401299", 0x00000001, 0x00000001, "the smallest single"},
    };
    for (const auto& pen : cases) {
        SCOPED_TRACE(std::string(pen.line) + ": " + pen.why);
        if (pen.binary == 0)
            EXPECT_THROW(pen_from_text(pen.line, CipherFormat::binary, 1), VorlixFailure);
        else
            EXPECT_EQ(bits(pen_from_text(pen.line, CipherFormat::binary, 1)), pen.binary);
        EXPECT_EQ(bits(pen_from_text(pen.line, CipherFormat::text, 1)), pen.text);
    }
}

// A word that does not read to its end is refused naming the part left, which holds no
// digit of the number; everything else is refused without a word of the pen.
TEST(PenText, RefusesWhatTheReaderRefusesOrDoesNotReadToItsEnd)
{
    const struct {
        const char* line;
        int number;
        const char* left; // nullptr: the pen is read to its end
    } cases[] = {
        {"3.4028236E38", kFailureOverflow, nullptr},
        {"1E400", kFailureOverflow, nullptr},
        {"1.5%", kFailureTypeMismatch, nullptr},
        {"12 34", kFailureBadPen, nullptr},
        {"12abc", kFailureBadPen, "abc"}, // letters after the digits
        {"1234.5x", kFailureBadPen, "x"}, // a slip after the last digit
        {"1.2.3", kFailureBadPen, ".3"}, // a second point ends the number
        {"1,5", kFailureBadPen, ",5"}, // a comma ends it on a command line, where it separates
        {"ABC", kFailureBadPen, "ABC"}, // no number at all, which the legacy reader takes for zero
        {"&O19", kFailureBadPen, "9"}, // not an octal digit
        {"&h1G", kFailureBadPen, "G"}, // not a hexadecimal digit
        {"5%%", kFailureBadPen, "%"}, // one type mark only
        {"1e5e5", kFailureBadPen, "e5"}, // one exponent only
        {"$5", kFailureBadPen, "$5"}, // a sign of money before it
    };
    for (const auto& pen : cases) {
        SCOPED_TRACE(pen.line);
        for (const auto format : {CipherFormat::binary, CipherFormat::text}) {
            try {
                pen_from_text(pen.line, format, 3);
                ADD_FAILURE() << "accepted";
            } catch (const VorlixFailure& failure) {
                EXPECT_EQ(failure.number(), pen.number);
                EXPECT_EQ(failure.subject(), "pen 3");
                if (pen.left == nullptr)
                    EXPECT_EQ(failure.detail().find(pen.line), std::string::npos);
                else if (std::string_view(pen.left) == pen.line)
                    EXPECT_TRUE(failure.detail().starts_with("\"" + std::string(pen.left) + "\" is no number"))
                        << failure.detail();
                else
                    EXPECT_TRUE(failure.detail().starts_with("\"" + std::string(pen.left) + "\" at its end"))
                        << failure.detail();
            }
        }
    }
}

} // namespace
} // namespace vrlx
