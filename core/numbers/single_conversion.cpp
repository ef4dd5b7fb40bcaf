// The single-precision store, rounded in software so that the host's modes cannot change a pen.
#include "core/numbers/single_conversion.h"

#include "core/failures/run_time_failure.h"
#include "core/numbers/extended.h"

#include <cmath>

namespace vrlx {

namespace {

constexpr double kSingleOverflowBound = 0x1.FFFFFFp127; // 2^128 - 2^103

} // namespace

float to_single(double value, CallSite site)
{
    if (!(std::fabs(value) < kSingleOverflowBound))
        throw RunTimeFailure(kFailureOverflow, site);
    // A double widens exactly, so this is the one rounding.
    return Extended::from_double(value).to_single();
}

} // namespace vrlx
