// The failure trap.
#include "legacy/failure_trap.h"

#include "core/failures/run_time_failure.h"

namespace vrlx {

bool FailureTrap::catches(const std::function<void()>& service)
{
    try {
        service();
    } catch (const RunTimeFailure& failure) {
        m_failure_number = static_cast<std::int16_t>(failure.number());
        return true;
    }
    return false;
}

} // namespace vrlx
