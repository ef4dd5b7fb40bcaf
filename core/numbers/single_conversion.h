// The store of a double into single precision that turns a pen's value into its pen.
#pragma once

#include "core/failures/call_site.h"

namespace vrlx {

// Rounded to nearest, ties to even, subnormal results kept and a zero keeping the sign of
// `value`; failure 6 from 2^128 - 2^103 on, the midpoint past the largest single.
float to_single(double value, CallSite site = CallSite::current());

} // namespace vrlx
