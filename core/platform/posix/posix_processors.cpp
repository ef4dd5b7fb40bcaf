// sched_getaffinity with a set large enough for any machine this runs on: a set smaller than
// the kernel's fails with EINVAL, and the count then comes from the machine.
#include "core/platform/posix/posix_processors.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace vrlx {

unsigned usable_processor_count()
{
    constexpr int kMostProcessors = 8192;
    cpu_set_t* set = CPU_ALLOC(kMostProcessors);
    const std::size_t size = CPU_ALLOC_SIZE(kMostProcessors);
    int count = 0;
    if (set != nullptr && ::sched_getaffinity(0, size, set) == 0)
        count = CPU_COUNT_S(size, set);
    CPU_FREE(set);
    if (count > 0)
        return static_cast<unsigned>(count);
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace vrlx
