// Rounding and widening of 64-bit-significand values by integer arithmetic alone, so that
// no result depends on the host's floating-point unit, its modes or the compiler's flags.
#include "core/numbers/extended.h"

#include <bit>
#include <cassert>

namespace vrlx {

namespace {

using Wide = Unsigned128;

// Converts between IEEE bit patterns and Extended, and multiplies and compares Extended values.
// One pair of routines serves both formats: widen unpacks a pattern exactly, and narrow rounds a
// magnitude back into one, each taking its widths from a BinaryFormat. Multiplication rounds to 64
// bits by itself, so a product that is then narrowed has been rounded twice.
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

// An IEEE binary format by its significand width (hidden bit included) and exponent width.
struct BinaryFormat {
    int precision;
    int exponent_bits;

    constexpr int fraction_bits() const { return precision - 1; }
    constexpr int maximum_exponent() const { return (1 << (exponent_bits - 1)) - 1; }
    // The exponent of the smallest normal value, shared by all subnormals: -1022 for double, -126
    // for single.
    constexpr int minimum_exponent() const { return 1 - maximum_exponent(); }
    constexpr int infinity_field() const { return (1 << exponent_bits) - 1; }
    constexpr std::uint64_t fraction_mask() const { return (std::uint64_t{1} << fraction_bits()) - 1; }
    constexpr std::uint64_t sign_bit() const { return std::uint64_t{1} << (fraction_bits() + exponent_bits); }
};

constexpr BinaryFormat kDoubleFormat{53, 11};
constexpr BinaryFormat kSingleFormat{24, 8};

Extended widen(std::uint64_t bits, BinaryFormat format)
{
    const std::uint64_t fraction = bits & format.fraction_mask();
    const int field = static_cast<int>(bits >> format.fraction_bits()) & format.infinity_field();
    const Sign sign = (bits & format.sign_bit()) != 0 ? Sign::negative : Sign::positive;
    assert(field != format.infinity_field() && "only finite values widen");
    // A zero field has no hidden bit, so the fraction's own leading bit is moved up to bit 63. For
    // the double pattern 1, `leading` is 0 and the exponent is -1022 - 52 = -1074.
    if (field == 0) {
        if (fraction == 0)
            return Extended(sign, 0, 0);
        const int leading = 63 - std::countl_zero(fraction);
        return Extended(sign, format.minimum_exponent() - format.fraction_bits() + leading, fraction << (63 - leading));
    }
    const std::uint64_t significand = fraction | (std::uint64_t{1} << format.fraction_bits());
    // For the double 1.0 the field is 1023, giving 1023 - 1 - 1022 = 0; the shift by 11 brings the
    // hidden bit to bit 63.
    return Extended(sign, field - 1 + format.minimum_exponent(), significand << (64 - format.precision));
}

// The rounded magnitude as the format's bit pattern without its sign bit.
std::uint64_t narrow(const Extended& value, BinaryFormat format)
{
    if (value.is_zero())
        return 0;
    const std::int64_t exponent = value.exponent();
    const bool subnormal = exponent < format.minimum_exponent();
    // The surplus low bits: 11 for double, 40 for single. A subnormal loses one more for each step
    // its exponent lies below the minimum.
    std::int64_t shift = 64 - format.precision;
    if (subnormal)
        shift += format.minimum_exponent() - exponent;
    if (shift > 64)
        return 0; // below half the smallest subnormal
    // The shift may be exactly 64, which is undefined on a 64-bit operand, so the arithmetic is
    // done in 128 bits. At 64 nothing is kept, yet a remainder above half still rounds up to the
    // smallest subnormal.
    const Wide significand = value.significand();
    std::uint64_t kept = static_cast<std::uint64_t>(significand >> shift);
    const Wide remainder = significand - (static_cast<Wide>(kept) << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (kept & 1) != 0))
        ++kept;
    // A subnormal that rounds up into the hidden bit is already the smallest normal pattern.
    if (subnormal)
        return kept;
    std::int64_t field = exponent - format.minimum_exponent() + 1;
    // Rounding carried out of the significand, as 2^53 - 1 going to 2^53 does; the result is a
    // power of two, so halving it is exact.
    if ((kept >> format.precision) != 0) {
        kept >>= 1;
        ++field;
    }
    if (field >= format.infinity_field())
        return static_cast<std::uint64_t>(format.infinity_field()) << format.fraction_bits();
    return (static_cast<std::uint64_t>(field) << format.fraction_bits()) | (kept & format.fraction_mask());
}

std::uint64_t with_sign(const Extended& value, BinaryFormat format)
{
    const std::uint64_t magnitude = narrow(value, format);
    // The sign is applied even to a zero magnitude, so a negative value that underflows becomes
    // -0.
    return value.sign() == Sign::negative ? magnitude | format.sign_bit() : magnitude;
}

} // namespace

Extended Extended::from_single(float value)
{
    return widen(std::bit_cast<std::uint32_t>(value), kSingleFormat);
}

Extended Extended::from_double(double value)
{
    return widen(std::bit_cast<std::uint64_t>(value), kDoubleFormat);
}

Extended Extended::from_integer(std::uint64_t value)
{
    if (value == 0)
        return {};
    const int leading = 63 - std::countl_zero(value);
    // For 10 the leading bit is bit 3, so the exponent is 3 and the shift is 60.
    return Extended(Sign::positive, leading, value << (63 - leading));
}

double Extended::to_double() const
{
    return std::bit_cast<double>(with_sign(*this, kDoubleFormat));
}

float Extended::to_single() const
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(with_sign(*this, kSingleFormat)));
}

std::strong_ordering Extended::compare_magnitude(const Extended& other) const
{
    // Zero is stored with exponent 0, so comparing exponents first would rank it above 0.5, whose
    // exponent is -1.
    if (is_zero() || other.is_zero())
        return m_significand <=> other.m_significand;
    if (m_exponent != other.m_exponent)
        return m_exponent <=> other.m_exponent;
    return m_significand <=> other.m_significand;
}

Extended operator*(const Extended& left, const Extended& right)
{
    const Sign sign = left.sign() == right.sign() ? Sign::positive : Sign::negative;
    if (left.is_zero() || right.is_zero())
        return Extended(sign, 0, 0);
    Wide product = static_cast<Wide>(left.significand()) * right.significand();
    // Provisional: right when the product is below 2. For 1.5 * 1.5 = 2.25 bit 127 is set and the
    // exponent goes from 0 to 1.
    std::int32_t exponent = left.exponent() + right.exponent();
    // Both factors lie in [1, 2), so the product lies in [1, 4).
    if ((product >> 127) != 0)
        ++exponent;
    else
        product <<= 1;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(product);
    // `low` is what rounding drops, and bit 63 alone is exactly half a unit of `high`, so a tie
    // rounds up only when `high` is odd.
    if (low > kLeadingBit || (low == kLeadingBit && (high & 1) != 0)) {
        ++high;
        // An all-ones `high` wraps to zero on the increment; the true value 2^64 is the leading
        // bit with the exponent one higher.
        if (high == 0) {
            high = kLeadingBit;
            ++exponent;
        }
    }
    return Extended(sign, exponent, high);
}

} // namespace vrlx
