// The generator one state at a time; the lane-parallel forms live with the ciphers' kernels.
#include "core/keys/key_stream.h"

#include <cassert>

namespace vrlx {

namespace {

float fraction_of(std::uint32_t state)
{
    // Exact: state < 2^24 is a single, and the division only changes the exponent.
    return static_cast<float>(state) * 0x1p-24f;
}

} // namespace

float KeyStream::seed_from_pen(float pen)
{
    m_state = seed_for_pattern(std::bit_cast<std::uint32_t>(pen));
    return next_fraction();
}

float KeyStream::next_fraction()
{
    m_state = next_state(m_state);
    return fraction_of(m_state);
}

int KeyStream::key_value(int k)
{
    assert(k == 31 || k == 32 || k == 256);
    m_state = next_state(m_state);
    return key_from_state(k, m_state);
}

} // namespace vrlx
