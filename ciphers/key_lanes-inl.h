// The generator across the lanes of vectors, for the ciphers' kernels: each lane holds the
// state of its own key index and all lanes step together by one jump. Included once per
// target by each kernel file (the include guard toggles with the target).
#if defined(VRLX_CORE_KEYS_KEY_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VRLX_CORE_KEYS_KEY_LANES_INL_H_
#undef VRLX_CORE_KEYS_KEY_LANES_INL_H_
#else
#define VRLX_CORE_KEYS_KEY_LANES_INL_H_
#endif

#include "core/keys/key_stream.h"

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace vrlx::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using StateTag = hn::ScalableTag<std::uint32_t>;
using StateVector = hn::Vec<StateTag>;
using KeyByteTag = hn::Rebind<std::uint8_t, StateTag>;

constexpr std::size_t kStateLanes = hn::MaxLanes(StateTag());

// Vectors per pen that keep the multiplier busy: its latency is covered by independent
// chains, and from three pens on the pens themselves are enough of them. Always a divisor of
// four, so that whole steps make up groups of four vectors.
constexpr std::size_t vectors_per_pen(std::size_t pens)
{
    return pens >= 3 ? 1 : 4;
}

// Four vectors of lanes make up one vector of their low bytes.
constexpr std::size_t kGroupVectors = 4;
constexpr std::size_t kGroupIndices = kGroupVectors * kStateLanes;

// States for kVectors * kStateLanes successive key indices of each of kPens pens: lane i of
// vector v is index v * kStateLanes + i past the first. States are carried mod 2^32 and
// masked only where a key needs all 24 bits (KeyStream::Jump says why that is exact). The
// loops over pens and vectors are unrolled, or the states would live on the stack.
template <std::size_t kPens, std::size_t kVectors>
class PenLanes {
public:
    static constexpr std::size_t kIndices = kVectors * kStateLanes;

    // `first_states` holds each pen's state for the first key index.
    HWY_INLINE explicit PenLanes(const std::uint32_t* first_states)
    {
        const StateTag tag;
        const KeyStream::Jump stride = KeyStream::jump(kIndices);
        m_multiplier = hn::Set(tag, stride.multiplier);
        m_increment = hn::Set(tag, stride.increment);
        HWY_ALIGN std::uint32_t starts[kIndices];
        for (std::size_t pen = 0; pen < kPens; ++pen) {
            std::uint32_t state = first_states[pen];
            for (auto& start : starts) {
                start = state;
                state = KeyStream::next_state(state);
            }
            HWY_UNROLL(16)
            for (std::size_t vector = 0; vector < kVectors; ++vector)
                m_states[pen][vector] = hn::Load(tag, starts + vector * kStateLanes);
        }
    }

    HWY_INLINE StateVector state(std::size_t pen, std::size_t vector) const { return m_states[pen][vector]; }

    // Every lane on by kIndices key indices.
    HWY_INLINE void step()
    {
        HWY_UNROLL(16)
        for (auto& pen : m_states) {
            HWY_UNROLL(16)
            for (auto& vector : pen)
                vector = hn::Add(hn::Mul(vector, m_multiplier), m_increment);
        }
    }

private:
    StateVector m_states[kPens][kVectors];
    StateVector m_multiplier;
    StateVector m_increment;
};

// The key values of lanes of states, for k = 256, 32 and 31, each in the lane of its state.
HWY_INLINE StateVector key256_lanes(StateVector state)
{
    // Bits 16 to 23; the bits above them go when the lane is cut to a byte.
    return hn::ShiftRight<16>(state);
}
HWY_INLINE StateVector key32_lanes(StateVector state)
{
    return hn::ShiftRight<19>(hn::And(state, hn::Set(StateTag(), KeyStream::kStateMask)));
}
HWY_INLINE StateVector key31_lanes(StateVector state)
{
    const StateVector whole = hn::And(state, hn::Set(StateTag(), KeyStream::kStateMask));
    // 31 * state < 2^29, exact in the lane.
    return hn::ShiftRight<24>(hn::Sub(hn::ShiftLeft<5>(whole), whole));
}

// Each lane's low byte, stored as kStateLanes bytes.
HWY_INLINE void store_low_bytes(StateVector values, std::uint8_t* to)
{
    const KeyByteTag tag;
    hn::StoreU(hn::TruncateTo(tag, values), tag, to);
}

// The low bytes of four vectors' lanes in order, stored as kGroupIndices bytes or combined
// by exclusive-or into as many: two rounds of keeping the even halves pack them with fewer
// shuffles than cutting each vector alone.
#if HWY_TARGET == HWY_SCALAR
HWY_INLINE void store_low_bytes(const StateVector (&values)[kGroupVectors], std::uint8_t* to)
{
    for (std::size_t i = 0; i < kGroupVectors; ++i)
        store_low_bytes(values[i], to + i);
}
HWY_INLINE void xor_low_bytes(const StateVector (&values)[kGroupVectors], std::uint8_t* to)
{
    for (std::size_t i = 0; i < kGroupVectors; ++i)
        to[i] ^= static_cast<std::uint8_t>(hn::GetLane(values[i]));
}
#else
using GroupByteTag = hn::Repartition<std::uint8_t, StateTag>;
HWY_INLINE hn::Vec<GroupByteTag> low_bytes(const StateVector (&values)[kGroupVectors])
{
    const hn::Repartition<std::uint16_t, StateTag> halves;
    const GroupByteTag bytes;
    const auto first = hn::ConcatEven(halves, hn::BitCast(halves, values[1]), hn::BitCast(halves, values[0]));
    const auto second = hn::ConcatEven(halves, hn::BitCast(halves, values[3]), hn::BitCast(halves, values[2]));
    return hn::ConcatEven(bytes, hn::BitCast(bytes, second), hn::BitCast(bytes, first));
}
HWY_INLINE void store_low_bytes(const StateVector (&values)[kGroupVectors], std::uint8_t* to)
{
    hn::StoreU(low_bytes(values), GroupByteTag(), to);
}
HWY_INLINE void xor_low_bytes(const StateVector (&values)[kGroupVectors], std::uint8_t* to)
{
    const GroupByteTag bytes;
    hn::StoreU(hn::Xor(hn::LoadU(bytes, to), low_bytes(values)), bytes, to);
}
#endif

} // namespace vrlx::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
