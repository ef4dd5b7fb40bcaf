// Pen texts read as doubles: the decimal steps and their rounding, the "&" forms, the skipped
// characters, the window, the type marks and the failures.
#include "core/numbers/number_reader.h"

#include "core/failures/run_time_failure.h"
#include "core/numbers/single_conversion.h"
#include "core/numbers/single_format.h"
#include "tests/support/failure_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vrlx {
namespace {

// Comparing bits instead of values tells minus zero from plus zero and shows a difference in the
// last place.
std::uint64_t bits_of(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// The failure number `text` raises, or 0 when it reads without one.
int failure_of_reading(std::string_view text)
{
    // The value is dropped and no single is made from it, so this shows failures of the reader
    // alone: "1E308", which no single can hold, counts as read.
    return failure_number_of([&] { read_number(text); });
}

// A text with the results of three successive steps: the double read, the single stored from it
// and the form printed from that single. The rounding test fills in just the text and the double's
// bits.
struct PenTextCase {
    std::string_view text;
    std::uint64_t double_bits;
    std::uint32_t single_bits;
    std::string_view printed;
};

TEST(NumberReader, PenTextsGiveTheTabulatedDoubleSingleAndPrintedForm)
{
    // "-0" gives plus zero, while "-1E-400" underflows to minus zero; both print " 0". The rows
    // for 7E-46 and 7.1E-46 lie on either side of 2^-150, about 7.006E-46, which is half the
    // smallest subnormal single: the first stores as 0, the second as one unit.
    const PenTextCase cases[] = {
        {"0.25", 0x3FD0000000000000, 0x3E800000, " .25"},
        {"1", 0x3FF0000000000000, 0x3F800000, " 1"},
        {"-5", 0xC014000000000000, 0xC0A00000, "-5"},
        {"-0", 0x0000000000000000, 0x00000000, " 0"},
        {"1,5", 0x3FF0000000000000, 0x3F800000, " 1"},
        {"1e5", 0x40F86A0000000000, 0x47C35000, " 100000"},
        {"2.5D-3", 0x3F647AE147AE147B, 0x3B23D70A, " .0025"},
        {"&H10", 0x4030000000000000, 0x41800000, " 16"},
        {"&HFFFF", 0xBFF0000000000000, 0xBF800000, "-1"},
        {"&O17", 0x402E000000000000, 0x41700000, " 15"},
        {"&17", 0x402E000000000000, 0x41700000, " 15"},
        {"123456789", 0x419D6F3454000000, 0x4CEB79A3, " 1.234568E+08"},
        {"0.1", 0x3FB999999999999A, 0x3DCCCCCD, " .1"},
        {"3.14159265358979", 0x400921FB54442D11, 0x40490FDB, " 3.141593"},
        {"0.000000000000000000000000000000000000000000001401299", 0x36A00000669D6F3E, 0x00000001, " 1.401298E-45"},
        {"7E-46", 0x368FF868BF4D956A, 0x00000000, " 0"},
        {"7.1E-46", 0x369036AA2680F22C, 0x00000001, " 1.401298E-45"},
        {"340282356234567890123456789012345678901", 0x47EFFFFFEF23CF2E, 0x7F7FFFFF, " 3.402823E+38"},
        {"-1E-400", 0x8000000000000000, 0x80000000, " 0"},
        // Above the midpoint of two singles, but its double is the midpoint and goes to even.
        {"1.00000005960464478", 0x3FF0000010000000, 0x3F800000, " 1"},
        {"1.0000000596046449", 0x3FF0000010000001, 0x3F800001, " 1"},
        // The nineteenth digit is dropped, not rounded.
        {"1000000000000000065", 0x43ABC16D674EC800, 0x5D5E0B6B, " 1E+18"},
        {"", 0x0000000000000000, 0x00000000, " 0"},
        {"ABC", 0x0000000000000000, 0x00000000, " 0"},
        {"5%", 0x4014000000000000, 0x40A00000, " 5"},
        {"&H", 0x0000000000000000, 0x00000000, " 0"},
        {"&8", 0x0000000000000000, 0x00000000, " 0"},
        {"1E-40000", 0x0000000000000000, 0x00000000, " 0"},
    };
    for (const auto& c : cases) {
        // Each text is read a second time with a blank after it, which must change neither the
        // value nor the printed form.
        for (const std::string& text : {std::string(c.text), std::string(c.text) + " "}) {
            SCOPED_TRACE("\"" + text + "\"");
            const double value = read_number(text);
            EXPECT_EQ(bits_of(value), c.double_bits);
            const float pen = to_single(value);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(pen), c.single_bits);
            // The printed form comes from the single, not from the double, which is why a text
            // ending in 1401299 prints as 1.401298E-45.
            EXPECT_EQ(format_single(pen), c.printed);
        }
    }
}

struct ValueCase {
    std::string_view text;
    double value;
    std::string_view why;
};

void expect_values(std::span<const ValueCase> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The comparison is by bits, so a row that expects 0 demands plus zero.
        EXPECT_EQ(bits_of(read_number(c.text)), bits_of(c.value)) << c.text;
    }
}

TEST(NumberReader, FollowsTheSkippingAndMantissaRules)
{
    using namespace std::string_view_literals;
    // In the row with thirty digits the first eighteen are kept and the other twelve raise the
    // power of ten by 12, which E-12 cancels, leaving 123456789012345678. The literal with the
    // byte 0 is split because "\05" would be one octal escape, and the sv suffix gives it its full
    // length of three.
    const ValueCase cases[] = {
        {"1 2 3", 123, "blanks inside the number are skipped"},
        {" \t\n-\r4\t2", -42, "leading blanks, tabs and line feeds, and carriage returns inside"},
        {"\r7", 7, "a carriage return before a decimal number"},
        {"- 5", -5, "a blank after the sign"},
        {"+5", 5, "a plus sign"},
        {"+-5", 0, "a second sign ends the number before any digit"},
        {"5-2", 5, "a sign after the mantissa starts no exponent"},
        {"5E", 5, "an exponent letter without digits"},
        {"5E+", 5, "an exponent letter and sign without digits"},
        {"5 E 2", 500, "blanks around the exponent letter"},
        {"5d2", 500, "D in lower case is an exponent letter"},
        {"5e-1", 0.5, "a negative exponent"},
        {"1.5.3", 1.5, "a second point after a digit ends the mantissa"},
        {"..5", 0, "a second point without a digit is passed over and ends the mantissa"},
        {"5..%", 5, "the second point stands between the number and the mark"},
        {".5", 0.5, "no digit before the point"},
        {"0.05", 0.05, "zeros after the point make q negative"},
        {"000123.4500", 123.45, "leading and trailing zeros"},
        {"1\0"
         "5"sv,
         1, "a byte 0 ends the number"},
        {"0E99999", 0, "an exponent after a zero mantissa has no effect"},
        {"0.000E400", 0, "nor after zeros with a point"},
        {"1E-99999999999999999999", 0, "an exponent saturates instead of wrapping"},
        {"123456789012345678901234567890E-12", 123456789012345678.0, "digits past the eighteenth count in q"},
        {"1E308", 1e308, "within range"},
    };
    expect_values(cases);
}

// These rows pin the reader's own sequence of roundings. Replacing its steps with a correctly
// rounded library conversion would change the last bit of the first six and fail here.
TEST(NumberReader, RoundsTheScaledProductAndThenTheDouble)
{
    // Each was derived by exact rational arithmetic through the same steps; the first six
    // differ in the last bit from the correctly rounded reading of their text.
    const PenTextCase cases[] = {
        {"351766420106899784E-320", 0x01234C602831516E, 0, ""},
        {"866028188324284E-266", 0x0BCFBF26C88B9E7E, 0, ""},
        {"4488250197968139E73", 0x52568FE1B00BB8DE, 0, ""},
        {"582065305948887E163", 0x64D6FB7AAACE11B2, 0, ""},
        {"8568736886503641E271", 0x7B8201E4B942E8D0, 0, ""},
        {"138330436129163E126", 0x5D073B6F61A47EC0, 0, ""},
        {"505359515417920032.299E33", 0x4A759C7F06992226, 0, ""},
        {"39.6759856557289795E53", 0x4B44B63A8D0FEA15, 0, ""},
        {"32338.59E-44", 0x37BC2BBF1E56F864, 0, ""},
        {"905343265798996722091.47E-42", 0x3B9119F8AD935F2B, 0, ""},
        {"220314.76E-25", 0x3BDA029AE43D415D, 0, ""},
        {"352320.49827161481197087E-60", 0x34A1471A6CC59559, 0, ""},
        {"5016583.88584E29", 0x4758276AC31A51C9, 0, ""},
        {"1.7976931348623157E308", 0x7FEFFFFFFFFFFFFF, 0, ""},
    };
    // Just the double's bits are compared; the zeros and empty strings in the other columns are
    // fillers. Some of these values, such as 8568736886503641E271, are far too large for a single,
    // so they could not go through to_single.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bits_of(read_number(c.text)), c.double_bits);
    }
}

TEST(NumberReader, ReadsHexadecimalAndOctalAs16Or32BitIntegers)
{
    // A value whose upper 16 bits are clear is taken as a signed 16-bit integer: &H8000 is 32768 -
    // 65536 = -32768. With upper bits set, or with & behind it, the 32-bit reading applies, so
    // &HFFFF& is 65535. A minus negates first: &H-8000 becomes FFFF8000, whose 32-bit reading is
    // -32768, and that still fits the % mark.
    const ValueCase cases[] = {
        {"&H8000", -32768, "the 16-bit reading"},
        {"&H10000", 65536, "upper bits set: the 32-bit reading"},
        {"&HFFFFFFFF", -1, "the 32-bit reading"},
        {"&H80000000", -2147483648.0, "the 32-bit reading"},
        {"&HFFFF&", 65535, "a following & forces the 32-bit reading"},
        {"&HFFFF#", -1, "another mark does not"},
        {"&H-1", -1, "a minus negates modulo 2^32"},
        {"&H-8000%", -32768, "the digits' value with its sign fits 16 bits"},
        {"&H-80000000&", -2147483648.0, "the digits' value with its sign fits 32 bits"},
        {"&H+1F", 31, "a plus sign"},
        {"&h1f", 31, "letters in either case"},
        {"&o777", 511, "base letter in lower case"},
        {"&777", 511, "octal without a letter"},
        {"&18", 1, "8 is no octal digit"},
        {"&H1G", 1, "G is no hexadecimal digit"},
        {"&H 10", 0, "nothing is skipped after &"},
        {"& H10", 0, "not even before the base letter"},
        {"  &H10", 16, "blanks before & are"},
        {"&HFFFF%", -1, "the 16-bit reading accepts %"},
    };
    expect_values(cases);
}

TEST(NumberReader, ExaminesOnly255CharactersOfTheNumber)
{
    // One digit and 253 blanks make 254 characters, so whatever is appended next is the 255th, the
    // last one examined. One more blank pushes it out of the window.
    const std::string blanks253(253, ' ');
    EXPECT_EQ(read_number("1" + blanks253 + "2"), 12) << "the 255th character is read";
    EXPECT_EQ(read_number("1" + blanks253 + " 2"), 1) << "the 256th is not";
    EXPECT_EQ(read_number(std::string(300, ' ') + "7"), 7) << "leading blanks are outside the window";
    // Unlike the leading blanks in the line above, the carriage return uses up a place: it is the
    // first character, the blanks take the next 253 and the digit is the 255th.
    EXPECT_EQ(read_number("\r" + blanks253 + "2"), 2) << "a skipped carriage return is inside it";
    EXPECT_EQ(read_number("\r" + blanks253 + " 2"), 0);
    // "1.5" and 251 blanks fill 254 places, so the mark is still seen and refuses the point. With
    // one blank more the mark is not seen at all, and the text reads without a failure.
    EXPECT_EQ(failure_of_reading("1.5" + std::string(251, ' ') + "%"), 13) << "a mark on the 255th character";
    EXPECT_EQ(failure_of_reading("1.5" + std::string(252, ' ') + "%"), 0) << "a mark past the window";
    // The digit after 254 zeros is the 255th counted from the first zero. The whole hexadecimal
    // text is then 257 characters long, which shows that "&H" itself is not counted.
    const std::string zeros254(254, '0');
    EXPECT_EQ(read_number("&H" + zeros254 + "1"), 1) << "hexadecimal: from the character after H";
    EXPECT_EQ(read_number("&H" + zeros254 + "01"), 0);
    EXPECT_EQ(read_number("&" + zeros254 + "1"), 1) << "octal: from the character after &";
    EXPECT_EQ(read_number("&" + zeros254 + "01"), 0);
}

// The number is 6 where the value is too large for a double and 13 where the text does not fit its
// type mark.
struct FailureCase {
    std::string_view text;
    int number;
    std::string_view why;
};

TEST(NumberReader, FailsForOverflowAndForMarksTheNumberDoesNotFit)
{
    // "1E400%" has both faults and must give 6, so the size is judged before the mark. "5E%" fails
    // although "5E" alone reads as 5, because the bare exponent letter is enough to refuse the
    // mark. "..%" fails for want of a digit, whereas "5..%" reads as 5: there the second point
    // ends the number and the % is no longer next to it.
    const FailureCase cases[] = {
        {"1E400", 6, "too large"},
        {"1.7976931348623158E308", 6, "the product reaches the largest double"},
        {"1E99999999999999", 6, "a saturated exponent"},
        {"-1E400", 6, "too large in magnitude"},
        {"1E400%", 6, "overflow comes before the mark"},
        {"1.5%", 13, "a point"},
        {"40000%", 13, "beyond 16 bits"},
        {"%", 13, "no digit"},
        {"-%", 13, "a sign without a digit"},
        {"..%", 13, "the second point is passed over"},
        {"5E%", 13, "an exponent letter counts as an exponent"},
        {"0E5%", 13, "an exponent on a zero mantissa"},
        {"5 . %", 13, "a point with blanks around it"},
        {"32768%", 13, "one above the 16-bit range"},
        {"-32769%", 13, "one below it"},
        {"2147483648&", 13, "one above the 32-bit range"},
        {"-2147483649&", 13, "one below it"},
        {".5&", 13, "a point and the 32-bit mark"},
        {"&H80000000&", 13, "the digits' value exceeds 32 bits signed"},
        {"&H10000%", 13, "neither the 16-bit reading nor a 16-bit value"},
        {"&H-8001%", 13, "a signed value below 16 bits"},
        {"\r&H10", 13, "a carriage return makes & the mark of an empty decimal number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(failure_of_reading(c.text), c.number) << c.text;
    }
}

TEST(NumberReader, AcceptsMarksTheNumberFits)
{
    // The four limits pair with rows of the failure table that lie one step further out, such as
    // 32767% here and 32768% there. "00%" passes where "%" fails, so what counts is that a digit
    // is present, not that the value differs from zero.
    const ValueCase cases[] = {
        {"32767%", 32767, "the top of the 16-bit range"},
        {"-32768%", -32768, "the bottom of it"},
        {"2147483647&", 2147483647, "the top of the 32-bit range"},
        {"-2147483648&", -2147483648.0, "the bottom of it"},
        {"00%", 0, "zeros are digits"},
        {"+7 %", 7, "blanks before the mark"},
        {"5.5#", 5.5, "# accepts anything"},
        {"1E3!", 1000, "! accepts anything"},
        {"1.5 x%", 1.5, "a mark after another character is no mark"},
    };
    expect_values(cases);
}

TEST(NumberReader, ReportsTheCallersLine)
{
    // The call must stay on the very next line, and whole: a line put between the two, or a call
    // wrapped by a formatter, makes the expected number wrong.
    const int line = __LINE__ + 1;
    const auto failure = failure_of([] { read_number("1E400"); });
    // The assertion ends the test when nothing was raised, since the next line dereferences the
    // result.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->site().line(), static_cast<unsigned>(line));
}

} // namespace
} // namespace vrlx
