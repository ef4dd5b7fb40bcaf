// Printing a single: a decimal exponent estimated from the binary one, the value scaled into
// [0.1, 1) by the power table, sixteen digits drawn from a fixed-point fraction, then
// rounded to seven with ties going up.
#include "core/numbers/single_format.h"

#include "core/numbers/extended.h"
#include "core/numbers/power_of_ten_table.h"

#include <cassert>
#include <cmath>
#include <compare>
#include <cstdlib>

namespace vrlx {

namespace {

using Wide = Unsigned128;

constexpr int kExtendedBias = 16383;
constexpr int kFractionBits = 72;
constexpr int kDrawnDigits = 16;
constexpr std::size_t kPrintedDigits = 7;
constexpr int kLongestPlainShift = 7;
// Just under half a unit of the sixteenth digit.
constexpr std::uint64_t kRoundingAddend = 922;
// 1 - 922 * 2^-64.
constexpr Extended kNormalisationBound(Sign::positive, -1, ~std::uint64_t{0} - kRoundingAddend + 1);

// floor(log10 x) or one below it, from the binary exponent and the top eight significand bits.
int estimate_decimal_exponent(const Extended& magnitude)
{
    const std::int32_t biased = magnitude.exponent() + kExtendedBias;
    const std::int32_t top_bits = static_cast<std::int32_t>(magnitude.significand() >> 56);
    return (19728 * biased + 77 * (biased >> 8) + 154 * top_bits - 323162868) >> 16;
}

// The sixteen digits of w in [0.1, 1), the rounding addend included, trailing zeros dropped.
std::string draw_digits(const Extended& fraction)
{
    // w lies in [2^-4, 1), so w * 2^72 is a whole number below 2^72.
    assert(fraction.exponent() >= -4 && fraction.exponent() <= -1);
    Wide fixed = (static_cast<Wide>(fraction.significand()) << (fraction.exponent() + kFractionBits - 63)) +
                 (static_cast<Wide>(kRoundingAddend) << (kFractionBits - 64));
    const Wide mask = (static_cast<Wide>(1) << kFractionBits) - 1;
    std::string digits;
    for (int count = 0; count < kDrawnDigits; ++count) {
        fixed *= 10;
        digits += static_cast<char>('0' + static_cast<int>(fixed >> kFractionBits));
        fixed &= mask;
    }
    assert(digits.front() != '0');
    return digits;
}

void drop_trailing_zeros(std::string& digits)
{
    digits.erase(digits.find_last_not_of('0') + 1);
}

// Keeps seven digits, the eighth rounding half up; a carry out of seven nines raises the exponent.
void round_to_seven_digits(std::string& digits, int& exponent)
{
    if (digits.size() > kPrintedDigits) {
        const bool round_up = digits[kPrintedDigits] >= '5';
        digits.resize(kPrintedDigits);
        if (round_up) {
            digits.erase(digits.find_last_not_of('9') + 1);
            if (digits.empty()) {
                digits = "1";
                ++exponent;
            } else {
                ++digits.back();
            }
        }
    }
    drop_trailing_zeros(digits);
}

// The digits D and exponent e stand for 0.D * 10^e.
std::string lay_out(const std::string& digits, int exponent)
{
    const int count = static_cast<int>(digits.size());
    const int shift = exponent - count;
    if (std::abs(shift) <= kLongestPlainShift && exponent <= kLongestPlainShift) {
        if (exponent <= 0)
            return "." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
        if (exponent < count)
            return digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
                   digits.substr(static_cast<std::size_t>(exponent));
        return digits + std::string(static_cast<std::size_t>(shift), '0');
    }
    std::string text = digits.substr(0, 1);
    if (count > 1)
        text += "." + digits.substr(1);
    const int printed_exponent = exponent - 1;
    text += printed_exponent >= 0 ? "E+" : "E-";
    const std::string magnitude = std::to_string(std::abs(printed_exponent));
    if (magnitude.size() < 2)
        text += '0';
    return text + magnitude;
}

} // namespace

std::string format_single(float value)
{
    if (value == 0.0f)
        return " 0";
    const std::string sign = std::signbit(value) ? "-" : " ";
    const Extended magnitude = Extended::from_single(std::fabs(value));
    int exponent = estimate_decimal_exponent(magnitude);
    Extended fraction = apply_power_of_ten(magnitude, -exponent);
    if (std::is_gteq(fraction.compare_magnitude(kNormalisationBound))) {
        ++exponent;
        fraction = apply_power_of_ten(fraction, -1);
    }
    std::string digits = draw_digits(fraction);
    drop_trailing_zeros(digits);
    round_to_seven_digits(digits, exponent);
    return sign + lay_out(digits, exponent);
}

std::string format_integer(std::int16_t value)
{
    const int number = value;
    return (number < 0 ? "-" : " ") + std::to_string(std::abs(number));
}

} // namespace vrlx
