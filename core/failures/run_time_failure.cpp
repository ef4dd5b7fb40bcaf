// A failure number and the call that raised it.
#include "core/failures/run_time_failure.h"

#include "core/failures/failure_messages.h"

namespace vrlx {

RunTimeFailure::RunTimeFailure(int number, CallSite site) noexcept : m_number(number), m_site(site)
{
}

const char* RunTimeFailure::what() const noexcept
{
    // The view can serve as a C string because failure_message returns only whole string literals,
    // which end in a zero.
    return failure_message(m_number).data();
}

} // namespace vrlx
