// The generator, and a lane-parallel form of it for whole blocks: eight states advanced by
// the eight-step map at once give the same sequence as one state advanced eight times.
#include "core/keys/key_stream.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>

namespace vrlx {

namespace {

constexpr std::size_t kLanes = 8;

struct AffineStep {
    std::uint32_t multiplier;
    std::uint32_t increment;
};

// s -> a*s + c applied n times is s -> a^n*s + c*(a^(n-1) + ... + 1), all mod 2^24.
constexpr AffineStep steps(std::size_t count)
{
    AffineStep step{1, 0};
    for (std::size_t i = 0; i < count; ++i) {
        step.multiplier = (step.multiplier * KeyStream::kMultiplier) & KeyStream::kStateMask;
        step.increment = (step.increment * KeyStream::kMultiplier + KeyStream::kIncrement) & KeyStream::kStateMask;
    }
    return step;
}

constexpr AffineStep kLaneStep = steps(kLanes);

float fraction_of(std::uint32_t state)
{
    // Exact: state < 2^24 is a single, and the division only changes the exponent.
    return static_cast<float>(state) * 0x1p-24f;
}

// Fills `out` with the successive states after `state`, each passed through `convert`, and
// returns the last state written.
template <typename Value, typename Convert>
std::uint32_t generate(std::uint32_t state, std::span<Value> out, Convert convert)
{
    std::size_t done = 0;
    const std::size_t whole = out.size() / kLanes * kLanes;
    if (whole > 0) {
        std::array<std::uint32_t, kLanes> lanes{};
        for (auto& lane : lanes) {
            state = KeyStream::advance(state);
            lane = state;
        }
        for (;;) {
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                out[done + lane] = convert(lanes[lane]);
            done += kLanes;
            if (done == whole)
                break;
            for (auto& lane : lanes)
                lane = (lane * kLaneStep.multiplier + kLaneStep.increment) & KeyStream::kStateMask;
        }
        state = lanes[kLanes - 1];
    }
    for (; done < out.size(); ++done) {
        state = KeyStream::advance(state);
        out[done] = convert(state);
    }
    return state;
}

} // namespace

float KeyStream::seed_from_pen(float pen)
{
    m_state = seed_for_pattern(std::bit_cast<std::uint32_t>(pen));
    return next_fraction();
}

float KeyStream::next_fraction()
{
    m_state = advance(m_state);
    return fraction_of(m_state);
}

int KeyStream::key_value(int k)
{
    assert(k == 31 || k == 32 || k == 256);
    m_state = advance(m_state);
    return key_from_state(k, m_state);
}

void KeyStream::fill_key_values(int k, std::span<std::uint8_t> values)
{
    assert(k == 31 || k == 32 || k == 256);
    m_state = generate(m_state, values,
                       [k](std::uint32_t state) { return static_cast<std::uint8_t>(key_from_state(k, state)); });
}

void KeyStream::fill_states(std::span<std::uint32_t> states)
{
    m_state = generate(m_state, states, [](std::uint32_t state) { return state; });
}

} // namespace vrlx
