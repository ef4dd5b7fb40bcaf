// The processors counted are those this process may run on, not the machine's.
#include "core/platform/posix/posix_processors.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace vrlx {
namespace {

TEST(PosixProcessors, CountsOnlyTheCpuSetOfTheProcess)
{
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(usable_processor_count(), static_cast<unsigned>(CPU_COUNT(&saved)));

    // The last processor of the set alone, as taskset -c N gives it.
    int last = 0;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &saved))
            last = processor;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned count = usable_processor_count();
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(count, 1u);
}

} // namespace
} // namespace vrlx
