// The 24-bit generator behind every key value: seeded from a pen's bit pattern, advanced by
// s <- (s * 0xFD43FD + 0xC39EC3) mod 2^24. Every result is exact integer arithmetic.
#pragma once

#include <cstdint>
#include <span>

namespace vrlx {

class KeyStream {
public:
    static constexpr std::uint32_t kMultiplier = 0xFD43FD;
    static constexpr std::uint32_t kIncrement = 0xC39EC3;
    static constexpr std::uint32_t kStateMask = 0xFFFFFF;

    // The state before the first seeding is never observed; tests start from a chosen one.
    explicit KeyStream(std::uint32_t state = 0) : m_state(state & kStateMask) {}

    // Seeds from the pattern of the negated pen, advances once and returns that fraction,
    // which the tools discard.
    float seed_from_pen(float pen);
    float next_fraction();
    // floor(k * fraction of the next state), for k = 31, 32 or 256.
    int key_value(int k);

    // The same values as that many calls of key_value(k), in order: for whole blocks.
    void fill_key_values(int k, std::span<std::uint8_t> values);
    // The next states themselves, in order, for callers that choose k per value.
    void fill_states(std::span<std::uint32_t> states);

    // Moves the stream on by `steps` states, as that many draws would, in O(log steps).
    void advance(std::uint64_t steps) { m_state = advanced_by(m_state, steps); }

    static constexpr std::uint32_t advance(std::uint32_t state)
    {
        return (state * kMultiplier + kIncrement) & kStateMask;
    }
    // The generator is affine, so n steps are one affine map (a^n, c * (a^(n-1) + ... + 1))
    // mod 2^24, built by squaring; the period is 2^24, so only n mod 2^24 matters.
    static constexpr std::uint32_t advanced_by(std::uint32_t state, std::uint64_t steps)
    {
        std::uint32_t multiplier = kMultiplier;
        std::uint32_t increment = kIncrement;
        for (steps &= kStateMask; steps != 0; steps >>= 1) {
            if (steps & 1)
                state = (state * multiplier + increment) & kStateMask;
            increment = (increment * multiplier + increment) & kStateMask;
            multiplier = (multiplier * multiplier) & kStateMask;
        }
        return state;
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
