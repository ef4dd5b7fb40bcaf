// The fit rule at its edges: the room left on the line and the longest item that can fit.
#include "core/console/fit_rule.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace vrlx {
namespace {

TEST(FitRule, RefusesLongItemsAndItemsLongerThanTheRoomLeft)
{
    struct Case {
        std::size_t length;
        int column;
        int width;
        bool fits;
        const char* why;
    };
    const Case cases[] = {
        {80, 1, 80, true, "a whole line fits on an empty one"},
        {11, 70, 80, true, "exactly the room left"},
        {12, 70, 80, false, "one byte more than the room left"},
        {255, 1, 300, true, "the longest item that can fit"},
        {256, 1, 300, false, "256 bytes never fit, however wide the line"},
        {0, 81, 80, true, "an empty item fits past the last column"},
        {1, 81, 80, false, "no room past the last column"},
        {0, 90, 80, false, "redirected lines run on: the room is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(item_fits(c.length, c.column, c.width), c.fits);
    }
}

} // namespace
} // namespace vrlx
