// The 24-bit generator behind every key value: seeded from a pen's bit pattern, advanced by
// s <- (s * 0xFD43FD + 0xC39EC3) mod 2^24. Every result is exact integer arithmetic.
#pragma once

#include <bit>
#include <cstdint>

namespace vrlx {

class KeyStream {
public:
    static constexpr std::uint32_t kMultiplier = 0xFD43FD;
    static constexpr std::uint32_t kIncrement = 0xC39EC3;
    static constexpr std::uint32_t kStateMask = 0xFFFFFF;
    // Every state recurs after exactly this many steps, and no sooner.
    static constexpr std::uint64_t kPeriod = std::uint64_t{1} << 24;

    // s -> multiplier * s + increment, mod 2^24: any number of steps is one such map.
    struct Jump {
        std::uint32_t multiplier;
        std::uint32_t increment;

        // Only the low 24 bits of a state matter to the next ones, so a state may be carried
        // mod 2^32 and masked where it is read.
        constexpr std::uint32_t operator()(std::uint32_t state) const
        {
            return (state * multiplier + increment) & kStateMask;
        }
    };

    // The state before the first seeding is never observed; tests start from a chosen one.
    explicit KeyStream(std::uint32_t state = 0) : m_state(state & kStateMask) {}

    // Seeds from the pattern of the negated pen, advances once and returns that fraction,
    // which the tools discard.
    float seed_from_pen(float pen);
    float next_fraction();
    // floor(k * fraction of the next state), for k = 31, 32 or 256.
    int key_value(int k);

    // Moves the stream on by `steps` states, as that many draws would, in O(log steps).
    void advance(std::uint64_t steps) { m_state = advanced_by(m_state, steps); }

    // One draw's step. Not an overload of advance(): a 32-bit argument would pick it silently.
    static constexpr std::uint32_t next_state(std::uint32_t state)
    {
        return (state * kMultiplier + kIncrement) & kStateMask;
    }
    // The generator is affine, so n steps are one affine map (a^n, c * (a^(n-1) + ... + 1))
    // mod 2^24, built by squaring; the period is 2^24, so only n mod 2^24 matters.
    static constexpr Jump jump(std::uint64_t steps)
    {
        Jump total{1, 0};
        Jump power{kMultiplier, kIncrement};
        for (steps %= kPeriod; steps != 0; steps >>= 1) {
            if (steps & 1)
                total = {(total.multiplier * power.multiplier) & kStateMask, power(total.increment)};
            power = {(power.multiplier * power.multiplier) & kStateMask, power(power.increment)};
        }
        return total;
    }
    static constexpr std::uint32_t advanced_by(std::uint32_t state, std::uint64_t steps) { return jump(steps)(state); }
    // The state whose key value is number `key_index` (from 0) of a pass with `pen`: the
    // seeding's own draw is discarded, so that is key_index + 2 steps past the seed.
    static constexpr std::uint32_t state_for_key(float pen, std::uint64_t key_index)
    {
        // key_index + 2 may wrap, but 2^64 is a multiple of the period.
        return advanced_by(seed_for_pattern(std::bit_cast<std::uint32_t>(pen)), key_index + 2);
    }
    // k * state < 2^32 for every k <= 256, so the product is exact.
    static constexpr int key_from_state(int k, std::uint32_t state)
    {
        return static_cast<int>((static_cast<std::uint32_t>(k) * state) >> 24);
    }
    static constexpr std::uint32_t seed_for_pattern(std::uint32_t pattern)
    {
        const std::uint32_t negated = pattern | 0x80000000u;
        return ((negated & kStateMask) + (negated >> 24)) & kStateMask;
    }

    std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace vrlx
