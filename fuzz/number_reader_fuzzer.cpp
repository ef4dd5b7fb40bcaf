// Any bytes as a pen text. read_number gives a finite double or fails with 6 or 13, a pen
// word reads the same with the blank the tools put after it, to_single fails only with 6,
// and the text format_single prints for the single reads back, without a failure, to its
// value rounded to seven significant digits: within half a unit of the seventh digit. (Not
// to the same single: near a power of ten the singles lie further apart than seven digits.)
// The first two bytes, as a 16-bit integer, print through format_integer to a text that
// reads back to that integer.
#include "core/failures/run_time_failure.h"
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "core/numbers/single_format.h"
#include "fuzz/fuzz_check.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vrlx::fuzz {
namespace {

// The double's bits, or the failure number.
std::variant<std::uint64_t, int> outcome_of(std::string_view text)
{
    try {
        return std::bit_cast<std::uint64_t>(read_number(text));
    } catch (const RunTimeFailure& failure) {
        return failure.number();
    }
}

void check_integer(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const auto value = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const std::string printed = format_integer(value);
    require(read_number(printed) == static_cast<double>(value), "format_integer reads back");
}

void check_text(std::string_view text)
{
    const auto outcome = outcome_of(text);
    if (const int* failure = std::get_if<int>(&outcome)) {
        require(*failure == kFailureOverflow || *failure == kFailureTypeMismatch, "read_number fails with 6 or 13");
        return;
    }
    if (text.find(' ') == std::string_view::npos)
        require(outcome_of(std::string(text) + " ") == outcome, "the trailing blank changes nothing");

    const double value = std::bit_cast<double>(std::get<std::uint64_t>(outcome));
    require(std::isfinite(value), "read_number gives a finite double");
    std::optional<float> single;
    try {
        single = to_single(value);
    } catch (const RunTimeFailure& failure) {
        require(failure.number() == kFailureOverflow, "to_single fails only with 6");
        // The overflow bound: the midpoint between the largest single and 2^128.
        require(std::fabs(value) >= 0x1.ffffffp127, "to_single fails only beyond the single range");
        return;
    }
    const std::string printed = format_single(*single);
    require(!printed.empty() && (printed.front() == ' ' || printed.front() == '-'), "a sign position first");
    const double read_back = read_number(printed);
    require(std::signbit(read_back) == (printed.front() == '-'), "the printed sign reads back");
    const double x = *single;
    if (x == 0.0) {
        require(printed == " 0", "a zero prints as 0");
        return;
    }
    // The unit of the seventh significant digit; the logarithm may put x in the decade above
    // at a power of ten, which only widens the bound.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 6);
    require(std::fabs(read_back - x) <= 0.5 * unit * (1 + 1e-9), "the printed form is the value to seven digits");
}

} // namespace
} // namespace vrlx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vrlx::fuzz::check_integer(data, size);
    vrlx::fuzz::check_text(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
