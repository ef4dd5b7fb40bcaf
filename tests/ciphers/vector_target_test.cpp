// The choice of a kernel's copy: the widest one this CPU runs, the same targets the vector
// library itself finds runnable, and the baseline when nothing wider is.
#include "ciphers/vector_target.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

namespace vrlx {
namespace {

constexpr std::int64_t kChosenAmong = HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_SSSE3;

int widest()
{
    return 3;
}
int middle()
{
    return 2;
}
int baseline()
{
    return 1;
}

int choose()
{
    return chosen_kernel<int (*)()>({{HWY_AVX3, &widest}, {HWY_AVX2, &middle}, {HWY_STATIC_TARGET, &baseline}})();
}

TEST(VectorTarget, FindsTheTargetsTheVectorLibraryFinds)
{
    EXPECT_EQ(runnable_vector_targets(), hwy::SupportedTargets() & kChosenAmong);
}

TEST(VectorTarget, TakesTheWidestRunnableChoice)
{
    const std::int64_t runnable = runnable_vector_targets();
    EXPECT_EQ(choose(), (runnable & HWY_AVX3) ? 3 : (runnable & HWY_AVX2) ? 2 : 1);
}

TEST(VectorTarget, PinnedTargetIsTakenAndAnUnlistedOneFallsToTheBaseline)
{
    const std::int64_t runnable = runnable_vector_targets();
    struct Case {
        std::int64_t pinned;
        int expected;
    };
    const Case cases[] = {
        {HWY_AVX2, (runnable & HWY_AVX2) ? 2 : 1},
        {HWY_SSE4, 1}, // not among the choices
        {HWY_STATIC_TARGET, 1}, // also where the baseline is SSE4 itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hwy::TargetName(c.pinned));
        pin_vector_target(c.pinned);
        EXPECT_EQ(choose(), c.expected);
    }
    pin_vector_target(0);
    EXPECT_EQ(runnable_vector_targets(), runnable);
}

} // namespace
} // namespace vrlx
