// Decimal digits become an 18-digit integer scaled by the power table in the working
// precision, then one rounding to double: each step rounds on its own, as the files
// already encrypted under these pens require.
#include "core/numbers/number_reader.h"

#include "core/failures/run_time_failure.h"
#include "core/numbers/extended.h"
#include "core/numbers/power_of_ten_table.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>

namespace vrlx {

namespace {

constexpr std::size_t kWindow = 255;
constexpr int kSignificantDigits = 18;
constexpr int kExponentLimit = 32767;
constexpr int kSmallestScale = -346;
constexpr int kLargestScale = 314;
constexpr char kEnd = '\0';

// (2^53 - 1) * 2^971, the largest finite double.
constexpr Extended kLargestDouble(Sign::positive, 1023, 0xFFFFFFFFFFFFF800);

enum class Skipping { none, blanks };

// The characters of a number within its window, upper-cased; past the window or the text
// every read gives kEnd, which no step accepts, just as it accepts no byte 0.
class Scanner {
public:
    Scanner(std::string_view text, std::size_t start, Skipping skipping)
        : m_text(start < text.size() ? text.substr(start, kWindow) : std::string_view{})
        , m_skipping(skipping)
    {
    }

    char peek()
    {
        if (m_skipping == Skipping::blanks) {
            while (m_position < m_text.size() && is_skipped(m_text[m_position]))
                ++m_position;
        }
        if (m_position >= m_text.size())
            return kEnd;
        const char next = m_text[m_position];
        return next >= 'a' && next <= 'z' ? static_cast<char>(next - 'a' + 'A') : next;
    }
    void advance() { ++m_position; }
    bool take(char wanted)
    {
        if (peek() != wanted)
            return false;
        advance();
        return true;
    }

private:
    static bool is_skipped(char next) { return next == ' ' || next == '\t' || next == '\n' || next == '\r'; }

    std::string_view m_text;
    Skipping m_skipping;
    std::size_t m_position = 0;
};

bool is_decimal_digit(char next)
{
    return next >= '0' && next <= '9';
}

// The digit's value, or 16 for a character that is no digit in any base.
unsigned digit_value(char next)
{
    if (is_decimal_digit(next))
        return static_cast<unsigned>(next - '0');
    if (next >= 'A' && next <= 'F')
        return static_cast<unsigned>(next - 'A' + 10);
    return 16;
}

// The widest integer mark a number satisfies; every number that fits 16 bits fits 32.
enum class IntegerFit { none, thirty_two_bits, sixteen_bits };

template <typename Number>
IntegerFit integer_fit(Number value)
{
    if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max())
        return IntegerFit::sixteen_bits;
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return IntegerFit::thirty_two_bits;
    return IntegerFit::none;
}

// "#" and "!" never fail; "%" and "&" fail unless the number fits their width.
void check_type_mark(char mark, IntegerFit fit, CallSite site)
{
    if ((mark == '%' && fit != IntegerFit::sixteen_bits) || (mark == '&' && fit == IntegerFit::none))
        throw RunTimeFailure(kFailureTypeMismatch, site);
}

struct Mantissa {
    std::uint64_t digits = 0; // the first 18 significant digits
    int significant_count = 0;
    int point_position = 0; // q: significant digits before the point, or minus leading zeros after it
    bool has_digit = false;
    bool has_point = false;
};

Mantissa read_mantissa(Scanner& input)
{
    Mantissa mantissa;
    for (;;) {
        const char next = input.peek();
        if (is_decimal_digit(next)) {
            mantissa.has_digit = true;
            if (next != '0' || mantissa.significant_count > 0) {
                if (mantissa.significant_count < kSignificantDigits)
                    mantissa.digits = mantissa.digits * 10 + static_cast<unsigned>(next - '0');
                ++mantissa.significant_count;
                if (!mantissa.has_point)
                    ++mantissa.point_position;
            } else if (mantissa.has_point) {
                --mantissa.point_position;
            }
        } else if (next == '.' && !mantissa.has_point) {
            mantissa.has_point = true;
        } else {
            // A second point after a digit is left to the following steps; without a digit
            // it is consumed.
            if (next == '.' && !mantissa.has_digit)
                input.advance();
            return mantissa;
        }
        input.advance();
    }
}

// Saturates at 32767 so that no later sum can overflow; 0 when no digit follows the letter.
int read_exponent(Scanner& input)
{
    const bool negative = input.take('-');
    if (!negative)
        input.take('+');
    int magnitude = 0;
    while (is_decimal_digit(input.peek())) {
        if (magnitude > kExponentLimit / 10)
            magnitude = kExponentLimit;
        else
            magnitude = std::min(magnitude * 10 + (input.peek() - '0'), kExponentLimit);
        input.advance();
    }
    return negative ? -magnitude : magnitude;
}

double scaled_value(const Mantissa& mantissa, int exponent, CallSite site)
{
    std::uint64_t digits = mantissa.digits;
    for (int count = mantissa.significant_count; count < kSignificantDigits; ++count)
        digits *= 10;
    const int scale =
        std::clamp(exponent + mantissa.point_position - kSignificantDigits, kSmallestScale, kLargestScale);
    const Extended value = apply_power_of_ten(Extended::from_integer(digits), scale);
    if (std::is_gteq(value.compare_magnitude(kLargestDouble)))
        throw RunTimeFailure(kFailureOverflow, site);
    return value.to_double();
}

double read_decimal(std::string_view text, std::size_t start, CallSite site)
{
    Scanner input(text, start, Skipping::blanks);
    const bool negative = input.take('-');
    if (!negative)
        input.take('+');
    const Mantissa mantissa = read_mantissa(input);
    bool has_exponent = false;
    int exponent = 0;
    if (input.take('E') || input.take('D')) {
        has_exponent = true;
        exponent = read_exponent(input);
    }
    double value = 0.0;
    if (mantissa.significant_count > 0) {
        value = scaled_value(mantissa, exponent, site);
        if (negative)
            value = -value; // after the rounding, so an underflow keeps its minus
    }
    const bool whole = mantissa.has_digit && !mantissa.has_point && !has_exponent;
    check_type_mark(input.peek(), whole ? integer_fit(value) : IntegerFit::none, site);
    return value;
}

// `start` is the character after "&".
double read_hexadecimal_or_octal(std::string_view text, std::size_t start, CallSite site)
{
    unsigned base = 8;
    Scanner letter(text, start, Skipping::none);
    if (letter.peek() == 'H') {
        base = 16;
        ++start;
    } else if (letter.peek() == 'O') {
        ++start;
    }
    Scanner input(text, start, Skipping::none);
    const bool negative = input.take('-');
    if (!negative)
        input.take('+');
    // Digits past 32 bits wrap.
    std::uint32_t magnitude = 0;
    for (unsigned digit = digit_value(input.peek()); digit < base; digit = digit_value(input.peek())) {
        magnitude = magnitude * base + digit;
        input.advance();
    }
    const std::uint32_t value = negative ? 0u - magnitude : magnitude;
    const char mark = input.peek();
    const bool sixteen_bit_reading = !negative && (value >> 16) == 0 && mark != '&';
    const std::int64_t signed_digits = negative ? -static_cast<std::int64_t>(magnitude) : magnitude;
    check_type_mark(mark, sixteen_bit_reading ? IntegerFit::sixteen_bits : integer_fit(signed_digits), site);
    if (sixteen_bit_reading)
        return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
}

} // namespace

double read_number(std::string_view text, CallSite site)
{
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos)
        return 0.0;
    if (text[start] == '&')
        return read_hexadecimal_or_octal(text, start + 1, site);
    return read_decimal(text, start, site);
}

} // namespace vrlx
