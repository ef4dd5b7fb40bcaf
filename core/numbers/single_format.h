// The printed forms of a single-precision value and of a 16-bit integer: a sign position,
// a blank or "-", then the number, with no trailing blank.
#pragma once

#include <cstdint>
#include <string>

namespace vrlx {

// Seven significant digits at most, plain when that is short enough, else with an exponent
// ("1.234568E+08"); `value` must be finite.
std::string format_single(float value);
std::string format_integer(std::int16_t value);

} // namespace vrlx
