// Each x86 target needs every instruction set its copies are compiled for, and the wider
// registers need the system's consent (XCR0), without which they fault however able the CPU.
#include "ciphers/vector_target.h"

#include <algorithm>
#include <atomic>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace vrlx {

namespace {

std::atomic<std::int64_t> g_pinned{0};

#if HWY_ARCH_X86

struct CpuidWords {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidWords cpuid(unsigned leaf, unsigned subleaf)
{
    CpuidWords words;
    if (__get_cpuid_count(leaf, subleaf, &words.eax, &words.ebx, &words.ecx, &words.edx) == 0)
        return {};
    return words;
}

bool has_bits(unsigned word, std::initializer_list<int> bits)
{
    return std::ranges::all_of(bits, [word](int bit) { return (word >> bit & 1u) != 0; });
}

// The register states the system saves on a switch: 0x6 the SSE and AVX halves, 0xE0 the
// AVX-512 mask and upper registers.
std::uint64_t saved_register_states()
{
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<std::uint64_t>(high) << 32 | low;
}

std::int64_t detect()
{
    const CpuidWords basic = cpuid(1, 0);
    const CpuidWords extended = cpuid(7, 0);
    std::int64_t targets = 0;
    // SSE2 and SSSE3.
    if (!has_bits(basic.edx, {26}) || !has_bits(basic.ecx, {9}))
        return targets;
    targets |= HWY_SSSE3;
    // SSE4.1, SSE4.2, CLMUL and AES.
    if (!has_bits(basic.ecx, {1, 19, 20, 25}))
        return targets;
    targets |= HWY_SSE4;
    // OSXSAVE, then AVX, FMA, F16C; AVX2, BMI1, BMI2.
    if (!has_bits(basic.ecx, {27}))
        return targets;
    const std::uint64_t states = saved_register_states();
    if ((states & 0x6) != 0x6 || !has_bits(basic.ecx, {12, 28, 29}) || !has_bits(extended.ebx, {3, 5, 8}))
        return targets;
    targets |= HWY_AVX2;
    // AVX-512 F, DQ, BW and VL.
    if ((states & 0xE0) != 0xE0 || !has_bits(extended.ebx, {16, 17, 30, 31}))
        return targets;
    return targets | HWY_AVX3;
}

#else

std::int64_t detect()
{
    return 0;
}

#endif

} // namespace

std::int64_t runnable_vector_targets()
{
    static const std::int64_t detected = detect();
    const std::int64_t pinned = g_pinned.load(std::memory_order_relaxed);
    return pinned != 0 ? pinned & detected : detected;
}

void pin_vector_target(std::int64_t target)
{
    g_pinned.store(target, std::memory_order_relaxed);
}

} // namespace vrlx
