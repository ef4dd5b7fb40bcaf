// Counting replacements of the global operator new and delete. In a file of their own, so
// that no caller sees them inlined beside its own allocation.
#include "bench/heap_peak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t live = g_live += malloc_usable_size(block);
    std::size_t peak = g_peak;
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {}
    return block;
}

void operator delete(void* block) noexcept
{
    g_live -= malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace vrlx::bench {

std::size_t heap_live_bytes()
{
    return g_live;
}

std::size_t heap_peak_bytes()
{
    return g_peak;
}

void reset_heap_peak()
{
    g_peak = g_live.load();
}

} // namespace vrlx::bench
