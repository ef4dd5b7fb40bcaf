// The printed forms of singles and of 16-bit integers.
#include "core/numbers/single_format.h"

#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>

namespace vrlx {
namespace {

TEST(SingleFormat, PrintsTheTabulatedValues)
{
    struct Case {
        std::string_view text;
        std::string_view printed;
        std::string_view why;
    };
    // Seven digits are kept: 16777.125 has eight, and its final 5 rounds up to 16777.13. The
    // single nearest 0.01 is about 0.0099999998, whose seven nines carry over to .01. For small
    // values the number of decimals decides the form: 1E-7 needs seven and stays plain, while
    // 1.5E-7 would need eight and takes an exponent.
    const Case cases[] = {
        {"16777.125", " 16777.13", "the eighth digit is a 5: ties go up"},
        {"1048576.5", " 1048577", "the same"},
        {"0.01", " .01", "the carry runs through seven nines"},
        {"1E-7", " .0000001", "dx = -7: plain form"},
        {"1.5E-7", " 1.5E-07", "dx = -8: exponent form"},
        {"1234567", " 1234567", "e = 7: plain form"},
        {"12345678", " 1.234568E+07", "e = 8: exponent form"},
        {"10000000", " 1E+07", "one digit: no point"},
        {"123456.7", " 123456.7", "stored as 123456.703125"},
        {"-0.05", "-.05", "no digit 0 before the point"},
        {"1000", " 1000", "the estimate is one short and w lies a hair below 0.1"},
        {"0.5", " .5", "a single digit after the point"},
        {"1401298E-51", " 1.401298E-45", "the smallest subnormal"},
        {"3.4028235E38", " 3.402823E+38", "the largest single"},
        {"-1E-30", "-1E-30", "a negative exponent of two digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The text goes through the reader and the store as a single first, so a mismatch here can
        // come from either of them. The test by bits below leaves both out.
        EXPECT_EQ(format_single(to_single(read_number(c.text))), c.printed) << c.text;
    }
}

TEST(SingleFormat, PrintsSinglesGivenByTheirBits)
{
    // Derived by exact rational arithmetic through the same steps.
    struct Case {
        std::uint32_t bits;
        std::string_view printed;
    };
    // 4B18967F and 4B189680 are neighbouring singles, 9999999 and 10000000, on the two sides of
    // the limit of the plain form. 00800000 and 007FFFFF print alike, so the printed form does not
    // always identify the single.
    const Case cases[] = {
        {0x00800000, " 1.175494E-38"}, {0x007FFFFF, " 1.175494E-38"}, {0x3F7FFFFF, " .9999999"},
        {0x4B18967F, " 9999999"},      {0x4B189680, " 1E+07"},        {0x7E967699, " 1E+38"},
        {0x4CBEBC20, " 1E+08"},        {0xB9E792B7, "-4.416906E-04"}, {0x39D5A43C, " 4.074889E-04"},
        {0x97A2F33D, "-1.053041E-24"}, {0x8C0C3CCA, "-1.08035E-31"},  {0x26D5DA41, " 1.4839E-15"},
        {0xCC374366, "-4.804137E+07"}, {0xFB7D2EDD, "-1.314602E+36"}, {0x4A582D02, " 3541825"},
        {0x494161E4, " 792094.3"},     {0x4AFC9315, " 8276363"},      {0x00038578, " 3.233861E-40"},
        {0x1ED014D7, " 2.203148E-20"}, {0x5B939D81, " 8.31E+16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        EXPECT_EQ(format_single(std::bit_cast<float>(c.bits)), c.printed);
    }
}

TEST(SingleFormat, PrintsBothZerosAlike)
{
    EXPECT_EQ(format_single(0.0f), " 0");
    // The sign of a zero is not printed, though other negative values show theirs.
    EXPECT_EQ(format_single(-0.0f), " 0");
}

TEST(SingleFormat, PrintsIntegersWithASignPosition)
{
    struct Case {
        std::int16_t value;
        std::string_view printed;
    };
    // The first position holds a blank or the minus sign. -32768 is included because its magnitude
    // does not fit 16 bits, so code that negates it in that width would go wrong.
    const Case cases[] = {{53, " 53"}, {0, " 0"}, {-1, "-1"}, {-32768, "-32768"}, {32767, " 32767"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(format_integer(c.value), c.printed);
    }
}

} // namespace
} // namespace vrlx
