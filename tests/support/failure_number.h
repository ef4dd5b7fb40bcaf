// For tests of services that fail: the failure number a call raised.
#pragma once

#include "core/failures/run_time_failure.h"

#include <functional>

namespace vrlx {

// The number of the RunTimeFailure that `service` raised, or 0 when it raised none.
inline int failure_number_of(const std::function<void()>& service)
{
    try {
        service();
    } catch (const RunTimeFailure& failure) {
        return failure.number();
    }
    return 0;
}

} // namespace vrlx
