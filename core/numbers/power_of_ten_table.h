// The powers of ten that scale a decimal significand, and the way a decimal exponent is
// applied with them: at most three rounded products, one per octal digit of the exponent.
#pragma once

#include "core/numbers/extended.h"

#include <span>

namespace vrlx {

struct PowerOfTen {
    int power;
    Extended value; // the 64-bit-significand value nearest to 10^power, ties to even
};

// 10^a for a = 1..7, 10^(8a) for a = 1..7, 10^(64a) for a = 1..5, then the same negated.
std::span<const PowerOfTen> power_of_ten_entries();

// value * 10^exponent as the entries for the octal digits a0, a1, a2 of |exponent| give it,
// lowest digit first, each product rounded; |exponent| must be below 384.
Extended apply_power_of_ten(Extended value, int exponent);

} // namespace vrlx
