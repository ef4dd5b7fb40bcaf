// A software floating value with a 64-bit significand, its leading bit explicit, and an
// exponent wide enough that no product here overflows: the working precision of pen numbers.
#pragma once

#include <compare>
#include <cstdint>

namespace vrlx {

// Exact products of two significands; the marker keeps pedantic builds quiet about the type.
__extension__ using Unsigned128 = unsigned __int128;

enum class Sign : std::uint8_t { positive, negative };

// The value is significand * 2^(exponent - 63): a non-zero significand has bit 63 set, so
// `exponent` is that of the leading bit. Zero has significand 0 and exponent 0.
class Extended {
public:
    constexpr Extended() = default;
    constexpr Extended(Sign sign, std::int32_t exponent, std::uint64_t significand)
        : m_sign(sign)
        , m_exponent(significand == 0 ? 0 : exponent)
        , m_significand(significand)
    {
    }

    // Exact widenings; `value` must be finite.
    static Extended from_single(float value);
    static Extended from_double(double value);
    static Extended from_integer(std::uint64_t value);

    Sign sign() const { return m_sign; }
    std::int32_t exponent() const { return m_exponent; }
    std::uint64_t significand() const { return m_significand; }
    bool is_zero() const { return m_significand == 0; }

    // Rounded to nearest, ties to even, subnormal results kept; a magnitude that rounds
    // past the largest finite value becomes infinity.
    double to_double() const;
    float to_single() const;

    std::strong_ordering compare_magnitude(const Extended& other) const;

private:
    Sign m_sign = Sign::positive;
    std::int32_t m_exponent = 0;
    std::uint64_t m_significand = 0;
};

// The exact product rounded to 64 significant bits, to nearest, ties to even.
Extended operator*(const Extended& left, const Extended& right);

} // namespace vrlx
