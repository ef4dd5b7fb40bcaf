// The bytes that operator new holds, for benchmarks that report memory: linking heap_peak.cpp
// replaces the global operator new and delete with counting ones.
#pragma once

#include <cstddef>

namespace vrlx::bench {

std::size_t heap_live_bytes();
// The most held since the last reset.
std::size_t heap_peak_bytes();
void reset_heap_peak();

} // namespace vrlx::bench
