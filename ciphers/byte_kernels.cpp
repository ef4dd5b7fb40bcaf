// One copy of the kernels per target (the file includes itself once per target), and the
// dispatch to the best one the CPU runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ciphers/byte_kernels.cpp"
// clang-format off
#include <hwy/foreach_target.h> // before anything that includes highway.h
// clang-format on

#include "ciphers/byte_kernels.h"

#include "ciphers/key_lanes-inl.h"
#include "ciphers/vector_target.h"
#include "core/keys/pen_list.h"

#include <hwy/highway.h>

#include <array>
#include <cassert>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace vrlx::HWY_NAMESPACE {

// Key bytes of the exclusive-or of the pens' states at one vector's indices: the exclusive-or
// of the key bytes is the key byte of the exclusive-or of the states.
template <std::size_t kPens, std::size_t kVectors>
HWY_INLINE StateVector folded_keys(const PenLanes<kPens, kVectors>& lanes, std::size_t vector)
{
    StateVector folded = lanes.state(0, vector);
    HWY_UNROLL(16)
    for (std::size_t pen = 1; pen < kPens; ++pen)
        folded = hn::Xor(folded, lanes.state(pen, vector));
    return key256_lanes(folded);
}

// What becomes of the folded key bytes: stored, for a table, or combined with the bytes they
// encrypt.
enum class KeyUse { store, combine };

template <KeyUse kUse, std::size_t kPens>
void fold_for(const std::uint32_t* first_states, std::uint8_t* out, std::size_t count)
{
    constexpr std::size_t kVectors = vectors_per_pen(kPens);
    PenLanes<kPens, kVectors> lanes(first_states);
    std::size_t done = 0;
    for (; count - done >= kGroupIndices; done += kGroupIndices) {
        StateVector group[kGroupVectors];
        HWY_UNROLL(4)
        for (std::size_t step = 0; step < kGroupVectors / kVectors; ++step) {
            HWY_UNROLL(4)
            for (std::size_t vector = 0; vector < kVectors; ++vector)
                group[step * kVectors + vector] = folded_keys(lanes, vector);
            lanes.step();
        }
        if constexpr (kUse == KeyUse::store)
            store_low_bytes(group, out + done);
        else
            xor_low_bytes(group, out + done);
    }
    // The rest, fewer than a group, a vector at a time.
    HWY_ALIGN std::uint8_t last[kGroupIndices];
    std::size_t in_last = 0;
    while (done + in_last < count) {
        for (std::size_t vector = 0; vector < kVectors; ++vector, in_last += kStateLanes)
            store_low_bytes(folded_keys(lanes, vector), last + in_last);
        lanes.step();
    }
    for (std::size_t i = 0; done + i < count; ++i)
        out[done + i] = kUse == KeyUse::store ? last[i] : static_cast<std::uint8_t>(out[done + i] ^ last[i]);
}

// fold_for for pen counts known only at run time, from 1 to PenList::kCapacity.
using FoldFunction = void (*)(const std::uint32_t*, std::uint8_t*, std::size_t);
template <KeyUse kUse, std::size_t... kCounts>
constexpr std::array<FoldFunction, sizeof...(kCounts)> fold_functions(std::index_sequence<kCounts...>)
{
    return {&fold_for<kUse, kCounts + 1>...};
}
template <KeyUse kUse>
constexpr auto kFolds = fold_functions<kUse>(std::make_index_sequence<PenList::kCapacity>());

void fold_byte_keys_kernel(const std::uint32_t* first_states, std::size_t pens, std::uint8_t* out, std::size_t count)
{
    kFolds<KeyUse::store>[pens - 1](first_states, out, count);
}

void xor_drawn_keys_kernel(const std::uint32_t* first_states, std::size_t pens, std::uint8_t* bytes, std::size_t count)
{
    kFolds<KeyUse::combine>[pens - 1](first_states, bytes, count);
}

void xor_keys_kernel(std::uint8_t* HWY_RESTRICT bytes, const std::uint8_t* HWY_RESTRICT keys, std::size_t count)
{
    const hn::ScalableTag<std::uint8_t> tag;
    const std::size_t lanes = hn::Lanes(tag);
    std::size_t done = 0;
    for (; count - done >= 2 * lanes; done += 2 * lanes) {
        const auto first = hn::Xor(hn::LoadU(tag, bytes + done), hn::LoadU(tag, keys + done));
        const auto second = hn::Xor(hn::LoadU(tag, bytes + done + lanes), hn::LoadU(tag, keys + done + lanes));
        hn::StoreU(first, tag, bytes + done);
        hn::StoreU(second, tag, bytes + done + lanes);
    }
    for (; done < count; ++done)
        bytes[done] ^= keys[done];
}

} // namespace vrlx::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vrlx {

void fold_byte_keys(std::span<const std::uint32_t> first_states, std::span<std::uint8_t> out)
{
    assert(!first_states.empty() && first_states.size() <= PenList::kCapacity);
    VRLX_CHOSEN_KERNEL(fold_byte_keys_kernel)(first_states.data(), first_states.size(), out.data(), out.size());
}

void xor_keys(std::span<std::uint8_t> bytes, const std::uint8_t* keys)
{
    VRLX_CHOSEN_KERNEL(xor_keys_kernel)(bytes.data(), keys, bytes.size());
}

void xor_with_drawn_keys(std::span<std::uint8_t> bytes, std::span<const std::uint32_t> first_states)
{
    assert(first_states.size() <= PenList::kCapacity);
    if (first_states.empty())
        return;
    VRLX_CHOSEN_KERNEL(xor_drawn_keys_kernel)(first_states.data(), first_states.size(), bytes.data(), bytes.size());
}

} // namespace vrlx
#endif
