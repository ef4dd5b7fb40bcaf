// For tests of services that fail: the RunTimeFailure a call raised, or just its number.
#pragma once

#include "core/failures/run_time_failure.h"

#include <functional>
#include <optional>

namespace vrlx {

// The RunTimeFailure that `service` raised, or none; anything else it raises passes through.
inline std::optional<RunTimeFailure> failure_of(const std::function<void()>& service)
{
    try {
        service();
    } catch (const RunTimeFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

// The number of the RunTimeFailure that `service` raised, or 0 when it raised none.
inline int failure_number_of(const std::function<void()>& service)
{
    const auto failure = failure_of(service);
    return failure ? failure->number() : 0;
}

} // namespace vrlx
