// The store of a double as a single: ties to even, subnormals, the overflow bound, and
// agreement with the host's own conversion in its default rounding.
#include "core/numbers/single_conversion.h"

#include "tests/support/failure_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace vrlx {
namespace {

// The bit pattern is compared because 0.0f == -0.0f would hide a lost sign.
std::uint32_t single_bits(double value)
{
    return std::bit_cast<std::uint32_t>(to_single(value));
}

TEST(SingleConversion, RoundsToNearestEvenKeepingSubnormalsAndSigns)
{
    struct Case {
        double value;
        std::uint32_t bits;
        const char* why;
    };
    // Just above 1, singles are 2^-23 apart, so 1 + 2^-24 lies midway between the patterns ending
    // in 0 and 1 and goes to the even 0. 1 + 3 * 2^-24 lies midway between 1 and 2 and goes to 2.
    // Among the subnormals the unit is 2^-149, and 3 * 2^-150 is one and a half of them.
    const Case cases[] = {
        {1.0 + 0x1p-24, 0x3F800000, "a tie to the even 1"},
        {1.0 + 3 * 0x1p-24, 0x3F800002, "a tie to the even 1 + 2^-22"},
        {1.0 + 0x1p-24 + 0x1p-52, 0x3F800001, "just above the tie"},
        {0x1p-149, 0x00000001, "the smallest subnormal"},
        {0x1p-150, 0x00000000, "half of it is a tie to zero"},
        {0x1p-150 + 0x1p-202, 0x00000001, "just above half"},
        {3 * 0x1p-150, 0x00000002, "one and a half units: a tie to two"},
        {0x1p-126 - 0x1p-151, 0x00800000, "rounds up to the smallest normal"},
        {-0x1p-150, 0x80000000, "a negative value that rounds to zero keeps its sign"},
        {-0.0, 0x80000000, "minus zero"},
        {0x1.FFFFFEFFFFFFFp127, 0x7F7FFFFF, "just below the overflow bound"},
        {-0x1.FFFFFEFFFFFFFp127, 0xFF7FFFFF, "and its negation"},
        {std::numeric_limits<double>::denorm_min(), 0x00000000, "a subnormal double"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(single_bits(c.value), c.bits);
    }
}

TEST(SingleConversion, FailsWithOverflowFromTheMidpointPastTheLargestSingle)
{
    // The largest single is 0x1.FFFFFEp127 and the next step would be 2^128. Their midpoint,
    // 0x1.FFFFFFp127, would go to the even side, 2^128, so the bound itself already fails, as does
    // infinity.
    for (const double value :
         {0x1.FFFFFFp127, -0x1.FFFFFFp127, 0x1p128, 1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(failure_number_of([&] { to_single(value); }), 6);
    }
}

TEST(SingleConversion, AgreesWithTheHostConversion)
{
    std::mt19937_64 generator(5);
    for (int i = 0; i < 200000; ++i) {
        // Patterns with exponents from the single subnormals to the single range's top.
        const std::uint64_t exponent = 1023 - 160 + generator() % 288;
        // The mask keeps the sign and the 52 fraction bits and clears the exponent field, which is
        // then filled with a value from 863 to 1150, meaning 2^-160 to 2^127. The lowest of these
        // round to zero.
        const std::uint64_t bits = (generator() & 0x800FFFFFFFFFFFFF) | (exponent << 52);
        const double value = std::bit_cast<double>(bits);
        // From this bound on to_single fails instead of returning, so there is no pattern to
        // compare.
        if (std::fabs(value) >= 0x1.FFFFFFp127)
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        // An assertion stops at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(single_bits(value), std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    }
}

} // namespace
} // namespace vrlx
