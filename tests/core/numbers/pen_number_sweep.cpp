// Long opt-in sweeps of the pen-number arithmetic: many more products than the default run
// compares with the host's 80-bit format, and printed singles across the whole range.
#include "core/numbers/extended.h"
#include "core/numbers/single_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace vrlx {
namespace {

long double host_value(const Extended& value)
{
    const long double magnitude = std::ldexp(static_cast<long double>(value.significand()), value.exponent() - 63);
    return value.sign() == Sign::negative ? -magnitude : magnitude;
}

TEST(PenNumberSweep, MultiplyAgreesWithTheHostExtendedFormat)
{
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double is not the 80-bit extended format here";
    std::mt19937_64 generator(99);
    std::uniform_int_distribution<int> exponent(-8000, 8000);
    for (int i = 0; i < 20'000'000; ++i) {
        const Extended left(Sign::positive, exponent(generator), generator() | (std::uint64_t{1} << 63));
        const Extended right(Sign::negative, exponent(generator), generator() | (std::uint64_t{1} << 63));
        const Extended product = left * right;
        const long double reference = host_value(left) * host_value(right);
        ASSERT_EQ(host_value(product), reference) << std::hex << left.significand() << " * " << right.significand();
    }
}

// Every 61st positive finite single: the printed text never starts with a 0, and it
// lies within half a unit of its seventh significant digit (and a sliver) of the value.
TEST(PenNumberSweep, PrintedSinglesAreTheirValueToSevenDigits)
{
    for (std::uint32_t bits = 1; bits < 0x7F800000; bits += 61) {
        const float value = std::bit_cast<float>(bits);
        const std::string printed = format_single(value);
        ASSERT_EQ(printed[0], ' ');
        ASSERT_NE(printed[1], '0') << printed;
        const double read_back = std::strtod(printed.c_str(), nullptr);
        const double unit = std::pow(10.0, std::floor(std::log10(read_back)) - 6);
        ASSERT_LE(std::fabs(read_back - value), unit * 0.5000001) << std::hex << bits << " " << printed;
    }
}

} // namespace
} // namespace vrlx
