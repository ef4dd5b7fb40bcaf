// A pen's text read as a double: decimal with an optional exponent, or hexadecimal and octal
// after "&", each with its own skipping rules, type marks and failures.
#pragma once

#include "core/failures/call_site.h"

#include <string_view>

namespace vrlx {

// Whatever follows the number is ignored, and a text without a number reads as +0.0.
// Failure 6 when the value reaches the largest finite double, 13 when a "%" or "&" mark
// does not fit the number.
double read_number(std::string_view text, CallSite site = CallSite::current());

} // namespace vrlx
