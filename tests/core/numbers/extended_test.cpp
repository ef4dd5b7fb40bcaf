// The 64-bit-significand arithmetic against exact integer products and, where the host has
// it, against the 80-bit extended format of the floating-point unit.
#include "core/numbers/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace vrlx {
namespace {

// Checks Extended, which holds a sign, an exponent and a 64-bit significand, for a value of
// significand * 2^(exponent - 63). The top bit of the significand is set unless the value is zero.
// Products of edge and random operands are checked against 128-bit integers, and tables pin
// widening, narrowing and comparison down to single bits. Where long double has a 64-bit
// significand as well, the same operands go through the host's arithmetic, and the two results
// must agree in each part.
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

// Significands where rounding is decided: the ends of a binade, ties after a product or
// after narrowing to double (bit 10) or single (bit 39), and their neighbours.
const std::vector<std::uint64_t> kEdgeSignificands = {
    kLeadingBit,
    kLeadingBit + 1,
    ~std::uint64_t{0},
    ~std::uint64_t{0} - 1,
    0xAAAAAAAAAAAAAAAB,
    0xC000000000000000,
    0xCCCCCCCCCCCCCCCD,
    kLeadingBit | (std::uint64_t{1} << 10),
    kLeadingBit | (std::uint64_t{3} << 10),
    kLeadingBit | (std::uint64_t{1} << 10) | 1,
    kLeadingBit | (std::uint64_t{1} << 39),
    kLeadingBit | (std::uint64_t{3} << 39),
    kLeadingBit | (std::uint64_t{1} << 39) | 1,
    0xFFFFFFFFFFFFF800,
    0xFFFFFFFFFFFFFC00,
    0xFFFFFF8000000000,
    0x8000000000000003, // odd, times 0xC000000000000000 a tie
    0x8000000000000005,
};

// Gives each edge significand twice, as a positive value with exponent 0 and a negative one with
// exponent -1, and then the random values. The callers multiply each value with each other one, so
// the work grows with the square: 300 random values and 36 edge values make 112896 products.
std::vector<Extended> operands(int random_count, int exponent_span)
{
    std::vector<Extended> values;
    for (const std::uint64_t significand : kEdgeSignificands) {
        values.emplace_back(Sign::positive, 0, significand);
        values.emplace_back(Sign::negative, -1, significand);
    }
    // The fixed seed makes a failing pair come back on the next run.
    std::mt19937_64 generator(20240611);
    std::uniform_int_distribution<int> exponent(-exponent_span, exponent_span);
    for (int i = 0; i < random_count; ++i) {
        const Sign sign = generator() % 2 == 0 ? Sign::positive : Sign::negative;
        // Random bits alone may lack the leading bit; setting it keeps the operand normalised, as
        // expect_rounded_product requires of both sides.
        values.emplace_back(sign, exponent(generator), generator() | kLeadingBit);
    }
    return values;
}

// The exact product P of the significands is matched when the result significand s, at the
// scale k that its exponent implies, satisfies |P - s * 2^k| <= 2^(k-1) (a tie only with an
// even s), and k puts s's leading bit where P's is, or one place higher after a carry.
void expect_rounded_product(const Extended& left, const Extended& right)
{
    // The cast has to come before the multiplication, or the product would wrap at 64 bits.
    const Unsigned128 exact = static_cast<Unsigned128>(left.significand()) * right.significand();
    const Extended product = left * right;
    // Stops here if the leading bit is not set, since the scale and length checks below mean
    // nothing for such a significand.
    ASSERT_GE(product.significand(), kLeadingBit);
    // The factors carry 2^(exponent - 63) each and so does the product, so one of the two 63s
    // remains. For 1 * 1 the scale is 63, and 2^63 * 2^63 is indeed the exact 2^126.
    const int scale = product.exponent() - left.exponent() - right.exponent() + 63;
    // The bit length of the exact product, 127 or 128 for normalised operands. std::countl_zero is
    // applied to one 64-bit half at a time, the upper one first.
    const int exact_length = 128 - (exact >> 64 != 0 ? std::countl_zero(static_cast<std::uint64_t>(exact >> 64))
                                                     : 64 + std::countl_zero(static_cast<std::uint64_t>(exact)));
    // Normally the 64 kept bits cover the top of the exact product. One place higher is right only
    // after rounding up to the next power of two, and then just the leading bit is left.
    if (scale == exact_length - 63) {
        EXPECT_EQ(product.significand(), kLeadingBit) << "only a carry moves the leading bit";
    } else {
        EXPECT_EQ(scale, exact_length - 64);
    }
    // The distance is below 2^127, so it survives the wrap of unsigned arithmetic.
    const Unsigned128 distance = (static_cast<Unsigned128>(product.significand()) << scale) - exact;
    // The difference is unsigned, so a set top bit means that the result lies below the exact
    // product, and negating it gives the size.
    const Unsigned128 magnitude = (distance >> 127) != 0 ? 0 - distance : distance;
    const Unsigned128 half = static_cast<Unsigned128>(1) << (scale - 1);
    EXPECT_TRUE(magnitude <= half);
    // Being within half a unit leaves two neighbours possible on a tie, so the even one is asked
    // for separately.
    if (magnitude == half) {
        EXPECT_EQ(product.significand() % 2, 0u) << "a tie goes to even";
    }
    EXPECT_EQ(product.sign(), left.sign() == right.sign() ? Sign::positive : Sign::negative);
}

TEST(Extended, MultiplyMatchesTheExactProductRoundedToNearestEven)
{
    // Exponents within 100 of zero keep the products far from any limit, so only the rounding is
    // under test. Both orders of a pair occur, and each is checked against the exact product.
    const auto values = operands(300, 100);
    for (const auto& left : values) {
        for (const auto& right : values) {
            SCOPED_TRACE(testing::Message() << std::hex << left.significand() << " * " << right.significand());
            expect_rounded_product(left, right);
        }
    }
}

TEST(Extended, MultiplyRoundsTiesToEvenAndCarriesIntoTheExponent)
{
    struct Case {
        std::uint64_t left;
        std::uint64_t right;
        std::uint64_t product;
        int exponent;
    };
    // In units of the last kept bit, the first two products end in 3 * 3 / 2 = 4.5 and 3 * 5 / 2 =
    // 7.5, which go to the even 4 and 8. In the last row the dropped part is one short of half, so
    // the result is the bare leading bit, with exponent 1 because the product is at least 2.
    const Case cases[] = {
        // 3 * 0x8000000000000003 * 2^62: the dropped bit is exactly half, the kept part odd.
        {0x8000000000000003, 0xC000000000000000, 0xC000000000000004, 0},
        // ... and here the kept part is even.
        {0x8000000000000005, 0xC000000000000000, 0xC000000000000008, 0},
        {kLeadingBit, kLeadingBit, kLeadingBit, 0},
        // (2^64 - 1)^2 rounds up to 2^128.
        {~std::uint64_t{0}, ~std::uint64_t{0}, 0xFFFFFFFFFFFFFFFE, 1},
        {~std::uint64_t{0}, kLeadingBit + 1, kLeadingBit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.left << " * " << c.right);
        const Extended product = Extended(Sign::positive, 0, c.left) * Extended(Sign::positive, 0, c.right);
        EXPECT_EQ(product.significand(), c.product);
        EXPECT_EQ(product.exponent(), c.exponent);
    }
}

TEST(Extended, ZeroTimesAnythingIsZero)
{
    const Extended zero;
    // Zero has no leading bit and so cannot go through expect_rounded_product. Its sign still
    // follows the rule for products: plus zero times a negative value is minus zero.
    const Extended product = zero * Extended(Sign::negative, 40, kLeadingBit);
    EXPECT_TRUE(product.is_zero());
    EXPECT_EQ(product.sign(), Sign::negative);
}

TEST(Extended, WidensIntegersSinglesAndDoublesExactly)
{
    struct Case {
        Extended widened;
        Sign sign;
        int exponent;
        std::uint64_t significand;
    };
    // Widening moves the highest set bit to the top, for subnormal inputs too, so their exponents
    // fall below the normal range of the source format. The largest subnormal single has 23 set
    // bits and gets exponent -127. A zero keeps its sign and has exponent 0.
    const Case cases[] = {
        {Extended::from_integer(1), Sign::positive, 0, kLeadingBit},
        {Extended::from_integer(999999999999999999), Sign::positive, 59, 0xDE0B6B3A763FFFF0},
        {Extended::from_integer(~std::uint64_t{0}), Sign::positive, 63, ~std::uint64_t{0}},
        {Extended::from_integer(0), Sign::positive, 0, 0},
        {Extended::from_single(1.0f), Sign::positive, 0, kLeadingBit},
        {Extended::from_single(-0.1f), Sign::negative, -4, 0xCCCCCD0000000000},
        {Extended::from_single(std::numeric_limits<float>::max()), Sign::positive, 127, 0xFFFFFF0000000000},
        {Extended::from_single(std::numeric_limits<float>::denorm_min()), Sign::positive, -149, kLeadingBit},
        {Extended::from_single(std::bit_cast<float>(0x007FFFFFu)), Sign::positive, -127, 0xFFFFFE0000000000},
        {Extended::from_single(-0.0f), Sign::negative, 0, 0},
        {Extended::from_double(std::numeric_limits<double>::denorm_min()), Sign::positive, -1074, kLeadingBit},
        {Extended::from_double(std::numeric_limits<double>::max()), Sign::positive, 1023, 0xFFFFFFFFFFFFF800},
        {Extended::from_double(-3.0), Sign::negative, 1, 0xC000000000000000},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The rows carry no text, so the index is what identifies a failing one.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].widened.sign(), cases[i].sign);
        EXPECT_EQ(cases[i].widened.exponent(), cases[i].exponent);
        EXPECT_EQ(cases[i].widened.significand(), cases[i].significand);
    }
}

TEST(Extended, NarrowsToDoubleAndSingleAtTheEdgesOfTheirRanges)
{
    struct Case {
        int exponent;
        std::uint64_t significand;
        std::uint64_t double_bits;
        std::uint32_t single_bits;
    };
    // Narrowing to single has to round straight from the 64-bit significand. For exponent -150
    // with the lowest bit set, going through double would lose that bit and leave an exact tie,
    // which goes to zero; the right answer is the smallest subnormal. The rows at 1023 and 127
    // round past the largest finite value and give infinity.
    const Case cases[] = {
        {0, kLeadingBit | (std::uint64_t{1} << 10), 0x3FF0000000000000, 0x3F800000}, // tie, kept even
        {0, kLeadingBit | (std::uint64_t{3} << 10), 0x3FF0000000000002, 0x3F800000},
        {0, kLeadingBit | (std::uint64_t{1} << 39), 0x3FF0000010000000, 0x3F800000},
        {0, kLeadingBit | (std::uint64_t{3} << 39), 0x3FF0000030000000, 0x3F800002},
        {0, ~std::uint64_t{0}, 0x4000000000000000, 0x40000000},
        {-1075, kLeadingBit, 0x0000000000000000, 0}, // half the smallest subnormal: a tie to zero
        {-1075, kLeadingBit + 1, 0x0000000000000001, 0},
        {-1074, 0xC000000000000000, 0x0000000000000002, 0}, // 1.5 units: a tie to two
        {-1023, ~std::uint64_t{0}, 0x0010000000000000, 0}, // rounds up into the smallest normal
        {-150, kLeadingBit, 0x3690000000000000, 0x00000000},
        {-150, kLeadingBit + 1, 0x3690000000000000, 0x00000001},
        {-127, ~std::uint64_t{0}, 0x3810000000000000, 0x00800000},
        {-10000, kLeadingBit, 0, 0},
        {1023, ~std::uint64_t{0}, 0x7FF0000000000000, 0x7F800000},
        {127, 0xFFFFFF7FFFFFF800, 0x47EFFFFFEFFFFFFF, 0x7F7FFFFF},
        {127, 0xFFFFFF8000000000, 0x47EFFFFFF0000000, 0x7F800000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exponent << " " << std::hex << c.significand);
        const Extended value(Sign::positive, c.exponent, c.significand);
        // Bit patterns are compared because == takes plus zero and minus zero for equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value.to_double()), c.double_bits);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value.to_single()), c.single_bits);
        const Extended negated(Sign::negative, c.exponent, c.significand);
        // Rounding to nearest even is symmetric, so a negative value differs only in the sign bit.
        // This also holds where it underflows, which gives minus zero.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(negated.to_double()), c.double_bits | (std::uint64_t{1} << 63));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(negated.to_single()), c.single_bits | 0x80000000u);
    }
}

TEST(Extended, ComparesMagnitudesRegardlessOfSign)
{
    const Extended one(Sign::positive, 0, kLeadingBit);
    const Extended minus_two(Sign::negative, 1, kLeadingBit);
    // All significand bits are set and the value is still below 2, so the exponents have to be
    // compared before the significands.
    const Extended just_below_two(Sign::positive, 0, ~std::uint64_t{0});
    EXPECT_EQ(one.compare_magnitude(minus_two), std::strong_ordering::less);
    EXPECT_EQ(minus_two.compare_magnitude(just_below_two), std::strong_ordering::greater);
    // A zero has exponent 0, which is above -5000, so comparing exponents alone would call it the
    // larger one.
    EXPECT_EQ(Extended().compare_magnitude(Extended(Sign::positive, -5000, kLeadingBit)), std::strong_ordering::less);
    // Both zeros have the same magnitude, whatever their signs.
    EXPECT_EQ(Extended(Sign::negative, 0, 0).compare_magnitude(Extended()), std::strong_ordering::equal);
    EXPECT_EQ(minus_two.compare_magnitude(Extended(Sign::positive, 1, kLeadingBit)), std::strong_ordering::equal);
}

// The host's 80-bit format as an independent reference: it rounds each product to 64 bits,
// to nearest, ties to even, in the default precision control.
class HostExtended {
public:
    static long double from(const Extended& value)
    {
        // The conversion is exact only where long double holds 64 bits of significand, which is
        // why both callers check LDBL_MANT_DIG first. The 63 makes up for the significand being an
        // integer: kLeadingBit with exponent 0 gives 1.
        const long double magnitude = std::ldexp(static_cast<long double>(value.significand()), value.exponent() - 63);
        return value.sign() == Sign::negative ? -magnitude : magnitude;
    }
    static void expect_same(const Extended& value, long double reference)
    {
        int exponent = 0;
        // std::frexp returns a fraction from 0.5 up to 1, so scaling by 2^64 gives an integer with
        // its top bit set, and the exponent is one more than Extended's. For 1.0 it gives 0.5 and
        // 1, hence 2^63 and exponent 0. The reference must be finite and not zero.
        const long double fraction = std::frexp(std::fabs(reference), &exponent);
        EXPECT_EQ(value.significand(), static_cast<std::uint64_t>(std::ldexp(fraction, 64)));
        EXPECT_EQ(value.exponent(), exponent - 1);
        EXPECT_EQ(value.sign() == Sign::negative, std::signbit(reference));
    }
};

TEST(Extended, AgreesWithTheHostExtendedFormat)
{
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double is not the 80-bit extended format here";
    // Exponents stay where the host's products are normal.
    const auto values = operands(400, 1100);
    for (const auto& left : values) {
        SCOPED_TRACE(testing::Message() << std::hex << left.significand() << std::dec << " e" << left.exponent());
        const long double host_left = HostExtended::from(left);
        // The host rounds once from its 64-bit significand in each cast, which is what to_double
        // and to_single have to match.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(left.to_double()),
                  std::bit_cast<std::uint64_t>(static_cast<double>(host_left)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(left.to_single()),
                  std::bit_cast<std::uint32_t>(static_cast<float>(host_left)));
        for (const auto& right : values) {
            SCOPED_TRACE(testing::Message() << std::hex << right.significand() << std::dec << " e" << right.exponent());
            HostExtended::expect_same(left * right, host_left * HostExtended::from(right));
        }
    }
}

TEST(Extended, NarrowsLikeTheHostNearTheSubnormalRanges)
{
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double is not the 80-bit extended format here";
    std::mt19937_64 generator(7);
    // The exponents lie around four borders: -1074 and -1022, the smallest subnormal and normal
    // double, and -149 and -126, the same for single. Below a normal border each step down leaves
    // one bit less to keep, so the rounding position moves with the exponent.
    for (int exponent : {-1080, -1076, -1075, -1074, -1060, -1023, -1022, -160, -151, -150, -149, -140, -127, -126}) {
        for (int i = 0; i < 200; ++i) {
            // The first 18 rounds take the edge significands and the other 182 random ones, so
            // each exponent meets the known ties.
            const std::uint64_t significand = i < static_cast<int>(kEdgeSignificands.size())
                                                  ? kEdgeSignificands[static_cast<std::size_t>(i)]
                                                  : generator() | kLeadingBit;
            const Extended value(Sign::positive, exponent, significand);
            SCOPED_TRACE(testing::Message() << exponent << " " << std::hex << significand);
            const long double host = HostExtended::from(value);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value.to_double()),
                      std::bit_cast<std::uint64_t>(static_cast<double>(host)));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(value.to_single()),
                      std::bit_cast<std::uint32_t>(static_cast<float>(host)));
        }
    }
}

} // namespace
} // namespace vrlx
