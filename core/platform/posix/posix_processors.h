// How many processors this process may run on: those of its CPU set (taskset, a container's
// cpuset), not all the machine has, so that a run spreads over no more threads than can run.
#pragma once

namespace vrlx {

// One at the least; the machine's count where the CPU set cannot be read.
unsigned usable_processor_count();

} // namespace vrlx
