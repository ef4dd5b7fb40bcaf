// Which copy of a kernel runs: the kernel files hold one copy per vector target, and the
// widest one that this CPU and its system run is taken. The choice is made here rather than
// by the vector library's own dispatch, whose run-time library costs every process several
// milliseconds at start, longer than a whole run on a small file.
#pragma once

#include <hwy/detect_targets.h>

#include <cstdint>
#include <initializer_list>

namespace vrlx {

// The x86 targets (HWY_AVX3, HWY_AVX2, HWY_SSE4, HWY_SSSE3) whose instructions this CPU has
// and whose registers its system saves, as a mask; 0 elsewhere, where the baseline copy runs.
std::int64_t runnable_vector_targets();

// For tests: until it is given 0 again, only `target` counts as runnable.
void pin_vector_target(std::int64_t target);

template <class Function>
struct KernelChoice {
    std::int64_t target;
    Function function;
};

// The first choice whose target is runnable; the last one, the baseline, runs everywhere.
template <class Function>
Function chosen_kernel(std::initializer_list<KernelChoice<Function>> choices)
{
    const std::int64_t runnable = runnable_vector_targets();
    for (const auto& choice : choices) {
        if ((choice.target & runnable) != 0)
            return choice.function;
    }
    return (choices.end() - 1)->function;
}

} // namespace vrlx

// The copy of the kernel `name` to run, from those this file compiled, widest first (an #if
// cannot stand inside an expression, so the list is made by macros). Used after the kernels'
// last target, inside namespace vrlx.
#if HWY_TARGETS & HWY_AVX3
#define VRLX_AVX3_CHOICE(name) {HWY_AVX3, &N_AVX3::name},
#else
#define VRLX_AVX3_CHOICE(name)
#endif
#if HWY_TARGETS & HWY_AVX2
#define VRLX_AVX2_CHOICE(name) {HWY_AVX2, &N_AVX2::name},
#else
#define VRLX_AVX2_CHOICE(name)
#endif
#if HWY_TARGETS & HWY_SSE4
#define VRLX_SSE4_CHOICE(name) {HWY_SSE4, &N_SSE4::name},
#else
#define VRLX_SSE4_CHOICE(name)
#endif
#if HWY_TARGETS & HWY_SSSE3
#define VRLX_SSSE3_CHOICE(name) {HWY_SSSE3, &N_SSSE3::name},
#else
#define VRLX_SSSE3_CHOICE(name)
#endif
#define VRLX_CHOSEN_KERNEL(name)                                                                                       \
    ::vrlx::chosen_kernel<decltype(&HWY_STATIC_DISPATCH(name))>({VRLX_AVX3_CHOICE(name) VRLX_AVX2_CHOICE(              \
        name) VRLX_SSE4_CHOICE(name) VRLX_SSSE3_CHOICE(name){HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(name)}})
