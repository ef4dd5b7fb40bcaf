// The stored powers of ten. Each entry was derived exactly and is checked again by the tests
// against exact integer arithmetic; 10^1 to 10^24 are exact.
#include "core/numbers/power_of_ten_table.h"

#include <array>
#include <cassert>
#include <cstdlib>

namespace vrlx {

namespace {

// Multiplies an extended-precision value by a power of ten, reading the exponent as octal digits
// and taking one stored power for each nonzero digit. The table is found by position alone, so the
// entry count, the group starts and the order of the entries must change together. Its one other
// way out is a read-only view of the same entries.
constexpr int kEntriesPerSign = 19;
// Index of the first entry for each octal digit, lowest first: seven for the units, seven for the
// eights, five for the sixty-fours, 19 in all.
constexpr std::array<int, 3> kGroupStart{0, 7, 14};

// The significand has its top bit set and stands for a number in [1, 2): 10 is 0xA0... / 2^63 =
// 1.25, times 2^3.
constexpr std::array<PowerOfTen, 2 * std::size_t{kEntriesPerSign}> kEntries{{
    {1, Extended(Sign::positive, 3, 0xA000000000000000)},
    {2, Extended(Sign::positive, 6, 0xC800000000000000)},
    {3, Extended(Sign::positive, 9, 0xFA00000000000000)},
    {4, Extended(Sign::positive, 13, 0x9C40000000000000)},
    {5, Extended(Sign::positive, 16, 0xC350000000000000)},
    {6, Extended(Sign::positive, 19, 0xF424000000000000)},
    {7, Extended(Sign::positive, 23, 0x9896800000000000)},
    {8, Extended(Sign::positive, 26, 0xBEBC200000000000)},
    {16, Extended(Sign::positive, 53, 0x8E1BC9BF04000000)},
    {24, Extended(Sign::positive, 79, 0xD3C21BCECCEDA100)},
    {32, Extended(Sign::positive, 106, 0x9DC5ADA82B70B59E)},
    {40, Extended(Sign::positive, 132, 0xEB194F8E1AE525FD)},
    {48, Extended(Sign::positive, 159, 0xAF298D050E4395D7)},
    {56, Extended(Sign::positive, 186, 0x82818F1281ED44A0)},
    {64, Extended(Sign::positive, 212, 0xC2781F49FFCFA6D5)},
    {128, Extended(Sign::positive, 425, 0x93BA47C980E98CE0)},
    {192, Extended(Sign::positive, 637, 0xE070F78D3927556B)},
    {256, Extended(Sign::positive, 850, 0xAA7EEBFB9DF9DE8E)},
    {320, Extended(Sign::positive, 1063, 0x81842F29F2CCE376)},
    {-1, Extended(Sign::positive, -4, 0xCCCCCCCCCCCCCCCD)},
    {-2, Extended(Sign::positive, -7, 0xA3D70A3D70A3D70A)},
    {-3, Extended(Sign::positive, -10, 0x83126E978D4FDF3B)},
    {-4, Extended(Sign::positive, -14, 0xD1B71758E219652C)},
    {-5, Extended(Sign::positive, -17, 0xA7C5AC471B478423)},
    {-6, Extended(Sign::positive, -20, 0x8637BD05AF6C69B6)},
    {-7, Extended(Sign::positive, -24, 0xD6BF94D5E57A42BC)},
    {-8, Extended(Sign::positive, -27, 0xABCC77118461CEFD)},
    {-16, Extended(Sign::positive, -54, 0xE69594BEC44DE15B)},
    {-24, Extended(Sign::positive, -80, 0x9ABE14CD44753B53)},
    {-32, Extended(Sign::positive, -107, 0xCFB11EAD453994BA)},
    {-40, Extended(Sign::positive, -133, 0x8B61313BBABCE2C6)},
    {-48, Extended(Sign::positive, -160, 0xBB127C53B17EC159)},
    {-56, Extended(Sign::positive, -187, 0xFB158592BE068D2F)},
    {-64, Extended(Sign::positive, -213, 0xA87FEA27A539E9A5)},
    {-128, Extended(Sign::positive, -426, 0xDDD0467C64BCE4A1)},
    {-192, Extended(Sign::positive, -638, 0x91FF83775423CC06)},
    {-256, Extended(Sign::positive, -851, 0xC0314325637A193A)},
    {-320, Extended(Sign::positive, -1064, 0xFD00B897478238D1)},
}};

} // namespace

std::span<const PowerOfTen> power_of_ten_entries()
{
    // The table has static storage, so the span stays valid for the whole run.
    return kEntries;
}

Extended apply_power_of_ten(Extended value, int exponent)
{
    // 383 is octal 577 and uses the last entry of each group. 384 would have a top digit of 6, and
    // the last group holds five: index 14 + 6 - 1 = 19 is already 10^-1.
    assert(std::abs(exponent) < 384);
    const int half = exponent < 0 ? kEntriesPerSign : 0;
    int digits = std::abs(exponent);
    // For -27, half is 19 and the digits are 3, 3, 0: index 19 + 0 + 2 = 21 gives 10^-3, then 19 +
    // 7 + 2 = 28 gives 10^-24.
    for (const int start : kGroupStart) {
        const int digit = digits % 8;
        digits /= 8;
        // A zero digit has no entry; its index would fall one before its group. An exponent of 0
        // thus returns the value unrounded.
        if (digit != 0)
            value = value * kEntries[static_cast<std::size_t>(half + start + digit - 1)].value;
    }
    return value;
}

} // namespace vrlx
