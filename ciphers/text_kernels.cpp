// One copy of the kernels per target (the file includes itself once per target), and the
// dispatch to the best one the CPU runs. The shift is branch-free: a prefix count of the
// drawing bytes in each 16-byte block picks each one's key with one byte shuffle.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ciphers/text_kernels.cpp"
// clang-format off
#include <hwy/foreach_target.h> // before anything that includes highway.h
// clang-format on

#include "ciphers/text_kernels.h"

#include "ciphers/key_lanes-inl.h"
#include "ciphers/vector_target.h"
#include "core/keys/pen_list.h"

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

#ifndef VRLX_TEXT_KERNELS_ONCE
#define VRLX_TEXT_KERNELS_ONCE
namespace vrlx {
namespace {

// x mod 31 by folding: 32 = 1 (mod 31), so x = (x mod 32) + (x div 32) (mod 31); two folds
// take any x < 1024 to at most 32, and one conditional subtraction finishes. The largest x
// folded is 31 per pen, for decrypting.
constexpr std::uint32_t mod31(std::uint32_t x)
{
    x = (x & 31) + (x >> 5);
    x = (x & 31) + (x >> 5);
    return std::min(x, x - 31);
}
constexpr bool mod31_holds_below_1024()
{
    for (std::uint32_t x = 0; x < 1024; ++x) {
        if (mod31(x) != x % 31)
            return false;
    }
    return true;
}
static_assert(mod31_holds_below_1024());
static_assert(31 * PenList::kCapacity < 1024);

} // namespace
} // namespace vrlx
#endif

HWY_BEFORE_NAMESPACE();
namespace vrlx::HWY_NAMESPACE {

HWY_INLINE StateVector mod31_lanes(StateVector x)
{
    const StateTag tag;
    const StateVector low_bits = hn::Set(tag, 31);
    x = hn::Add(hn::And(x, low_bits), hn::ShiftRight<5>(x));
    x = hn::Add(hn::And(x, low_bits), hn::ShiftRight<5>(x));
    return hn::Min(x, hn::Sub(x, low_bits));
}

// The summed shifts of the pens at one vector's indices, for k = 31 and k = 32.
struct FoldedKeys {
    StateVector keys31;
    StateVector keys32;
};

template <TextMode kMode, std::size_t kPens, std::size_t kVectors>
HWY_INLINE FoldedKeys folded_keys(const PenLanes<kPens, kVectors>& lanes, std::size_t vector)
{
    const StateTag tag;
    StateVector sum31 = hn::Zero(tag);
    StateVector sum32 = hn::Zero(tag);
    HWY_UNROLL(16)
    for (std::size_t pen = 0; pen < kPens; ++pen) {
        sum31 = hn::Add(sum31, key31_lanes(lanes.state(pen, vector)));
        sum32 = hn::Add(sum32, key32_lanes(lanes.state(pen, vector)));
    }
    if constexpr (kMode == TextMode::decrypt) {
        // -sum mod size, from a multiple of the size that no sum exceeds.
        sum31 = hn::Sub(hn::Set(tag, 31 * kPens), sum31);
        sum32 = hn::Sub(hn::Set(tag, 32 * kPens), sum32);
    }
    return {mod31_lanes(sum31), hn::And(sum32, hn::Set(tag, 31))};
}

template <TextMode kMode, std::size_t kPens>
void fold_for(const std::uint32_t* first_states, std::uint8_t* keys31, std::uint8_t* keys32, std::size_t count)
{
    constexpr std::size_t kVectors = vectors_per_pen(kPens);
    PenLanes<kPens, kVectors> lanes(first_states);
    std::size_t done = 0;
    for (; count - done >= kGroupIndices; done += kGroupIndices) {
        StateVector group31[kGroupVectors];
        StateVector group32[kGroupVectors];
        HWY_UNROLL(4)
        for (std::size_t step = 0; step < kGroupVectors / kVectors; ++step) {
            HWY_UNROLL(4)
            for (std::size_t vector = 0; vector < kVectors; ++vector) {
                const FoldedKeys folded = folded_keys<kMode>(lanes, vector);
                group31[step * kVectors + vector] = folded.keys31;
                group32[step * kVectors + vector] = folded.keys32;
            }
            lanes.step();
        }
        store_low_bytes(group31, keys31 + done);
        store_low_bytes(group32, keys32 + done);
    }
    // The rest, fewer than a group, a vector at a time.
    HWY_ALIGN std::uint8_t last31[kGroupIndices];
    HWY_ALIGN std::uint8_t last32[kGroupIndices];
    std::size_t in_last = 0;
    while (done + in_last < count) {
        for (std::size_t vector = 0; vector < kVectors; ++vector, in_last += kStateLanes) {
            const FoldedKeys folded = folded_keys<kMode>(lanes, vector);
            store_low_bytes(folded.keys31, last31 + in_last);
            store_low_bytes(folded.keys32, last32 + in_last);
        }
        lanes.step();
    }
    if (done < count) {
        std::memcpy(keys31 + done, last31, count - done);
        std::memcpy(keys32 + done, last32, count - done);
    }
}

// fold_for for modes and pen counts known only at run time, pens from 1 to PenList::kCapacity.
using FoldFunction = void (*)(const std::uint32_t*, std::uint8_t*, std::uint8_t*, std::size_t);
template <TextMode kMode, std::size_t... kCounts>
constexpr std::array<FoldFunction, sizeof...(kCounts)> fold_functions(std::index_sequence<kCounts...>)
{
    return {&fold_for<kMode, kCounts + 1>...};
}
template <TextMode kMode>
constexpr auto kFolds = fold_functions<kMode>(std::make_index_sequence<PenList::kCapacity>());

void fold_text_keys_kernel(const std::uint32_t* first_states, std::size_t pens, TextMode mode, std::uint8_t* keys31,
                           std::uint8_t* keys32, std::size_t count)
{
    const auto& folds = mode == TextMode::encrypt ? kFolds<TextMode::encrypt> : kFolds<TextMode::decrypt>;
    folds[pens - 1](first_states, keys31, keys32, count);
}

std::size_t count_drawing_kernel(const std::uint8_t* bytes, std::size_t count)
{
    const hn::ScalableTag<std::int8_t> tag;
    const std::size_t lanes = hn::Lanes(tag);
    const auto seven_bits = hn::Set(tag, 0x7F);
    const auto blank = hn::Set(tag, 32);
    std::size_t drawing = 0;
    std::size_t done = 0;
    for (; count - done >= lanes; done += lanes) {
        const auto codes = hn::And(hn::LoadU(tag, reinterpret_cast<const std::int8_t*>(bytes + done)), seven_bits);
        drawing += hn::CountTrue(tag, hn::Gt(codes, blank));
    }
    for (; done < count; ++done)
        drawing += (bytes[done] & 0x7F) > 32;
    return drawing;
}

#if HWY_TARGET == HWY_SCALAR

std::size_t shift_forwards_kernel(std::uint8_t* bytes, std::size_t count, const std::uint8_t* keys31,
                                  const std::uint8_t* keys32)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int code = bytes[i] & 0x7F;
        const int size = class_size(code);
        const int key = size == 0 ? 0 : size == 31 ? keys31[used] : keys32[used];
        used += size != 0;
        bytes[i] = static_cast<std::uint8_t>(shift_code(code, TextMode::encrypt, key));
    }
    return used;
}

#else

// Up to two 16-byte blocks at once: the byte shuffle only reaches within a block.
using ShiftTag = hn::CappedTag<std::uint8_t, 32>;
using ShiftVector = hn::Vec<ShiftTag>;
constexpr std::size_t kShiftLanes = hn::MaxLanes(ShiftTag());
static_assert(kShiftLanes == 16 || kShiftLanes == 32);

// The next keys, from `keys` for the first block and from `keys` + `first_block_used` for the
// second, so that each block's prefix counts index its own keys.
HWY_INLINE ShiftVector load_keys(const std::uint8_t* keys, std::size_t first_block_used)
{
    const ShiftTag tag;
    if constexpr (kShiftLanes == 16) {
        return hn::LoadU(tag, keys);
    } else {
        const hn::Half<ShiftTag> half;
        return hn::Combine(tag, hn::LoadU(half, keys + first_block_used), hn::LoadU(half, keys));
    }
}

// For the lanes of `drawing`, the number of drawing lanes before them in their block. Summed
// as masks (0 or -1), a drawing lane holds minus the count up to and including itself, whose
// complement is the count before it.
HWY_INLINE ShiftVector key_slots(hn::Mask<ShiftTag> drawing)
{
    const ShiftTag tag;
    const ShiftVector ones = hn::VecFromMask(tag, drawing);
    ShiftVector sum = hn::Add(ones, hn::ShiftLeftLanes<1>(tag, ones));
    sum = hn::Add(sum, hn::ShiftLeftLanes<2>(tag, sum));
    sum = hn::Add(sum, hn::ShiftLeftLanes<4>(tag, sum));
    sum = hn::Add(sum, hn::ShiftLeftLanes<8>(tag, sum));
    return hn::Not(sum);
}

// shift_code forwards, lane by lane, for keys below the class size. The class's last code is
// code | 0x1F (63, 95 or 127), so code + key, at most 31 past it, wraps exactly when it
// passes that code, and then loses the class size: 31 in the first class, 32 in the others.
HWY_INLINE ShiftVector shift_vector(ShiftVector bytes, const std::uint8_t* keys31, const std::uint8_t* keys32,
                                    std::size_t& used)
{
    const ShiftTag tag;
    const hn::RebindToSigned<ShiftTag> signed_tag;
    const ShiftVector codes = hn::And(bytes, hn::Set(tag, 0x7F));
    const auto signed_codes = hn::BitCast(signed_tag, codes);
    const auto drawing = hn::RebindMask(tag, hn::Gt(signed_codes, hn::Set(signed_tag, 32)));
    const auto in_first = hn::RebindMask(tag, hn::Gt(hn::Set(signed_tag, 64), signed_codes));

    std::uint8_t mask_bits[8] = {};
    hn::StoreMaskBits(tag, drawing, mask_bits);
    const std::uint32_t bits = mask_bits[0] | (mask_bits[1] << 8) | (mask_bits[2] << 16) | (mask_bits[3] << 24);
    const auto first_block_used = static_cast<std::size_t>(std::popcount(bits & 0xFFFFu));
    const ShiftVector slots = key_slots(drawing);
    const ShiftVector key31 = hn::TableLookupBytes(load_keys(keys31 + used, first_block_used), slots);
    const ShiftVector key32 = hn::TableLookupBytes(load_keys(keys32 + used, first_block_used), slots);
    used += static_cast<std::size_t>(std::popcount(bits));

    const ShiftVector sum = hn::Add(codes, hn::IfThenElse(in_first, key31, key32));
    const ShiftVector past_last = hn::Sub(sum, hn::Or(codes, hn::Set(tag, 0x1F))); // -31 to 31
    const auto wraps = hn::RebindMask(tag, hn::Gt(hn::BitCast(signed_tag, past_last), hn::Zero(signed_tag)));
    const ShiftVector size = hn::Add(hn::Set(tag, 32), hn::VecFromMask(tag, in_first)); // the mask is -1
    const ShiftVector shifted = hn::Sub(sum, hn::IfThenElseZero(wraps, size));
    return hn::IfThenElse(drawing, shifted, codes);
}

std::size_t shift_forwards_kernel(std::uint8_t* bytes, std::size_t count, const std::uint8_t* keys31,
                                  const std::uint8_t* keys32)
{
    const ShiftTag tag;
    std::size_t used = 0;
    std::size_t done = 0;
    for (; count - done >= kShiftLanes; done += kShiftLanes)
        hn::StoreU(shift_vector(hn::LoadU(tag, bytes + done), keys31, keys32, used), tag, bytes + done);
    if (done < count) {
        // The rest in a block padded with 0, which draws nothing.
        HWY_ALIGN std::uint8_t last[kShiftLanes] = {};
        std::memcpy(last, bytes + done, count - done);
        hn::Store(shift_vector(hn::Load(tag, last), keys31, keys32, used), tag, last);
        std::memcpy(bytes + done, last, count - done);
    }
    return used;
}

#endif

} // namespace vrlx::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vrlx {

std::size_t count_drawing(std::span<const std::uint8_t> bytes)
{
    return VRLX_CHOSEN_KERNEL(count_drawing_kernel)(bytes.data(), bytes.size());
}

void fold_text_keys(std::span<const std::uint32_t> first_states, TextMode mode, std::uint8_t* keys31,
                    std::uint8_t* keys32, std::size_t count)
{
    assert(!first_states.empty() && first_states.size() <= PenList::kCapacity);
    VRLX_CHOSEN_KERNEL(fold_text_keys_kernel)(first_states.data(), first_states.size(), mode, keys31, keys32, count);
}

std::size_t shift_forwards(std::span<std::uint8_t> bytes, const std::uint8_t* keys31, const std::uint8_t* keys32)
{
    return VRLX_CHOSEN_KERNEL(shift_forwards_kernel)(bytes.data(), bytes.size(), keys31, keys32);
}

std::uint64_t shift_with_drawn_keys(std::span<std::uint8_t> bytes, TextMode mode,
                                    std::span<const std::uint32_t> first_states)
{
    // Small enough to stay in the first-level cache with its keys.
    constexpr std::size_t kPieceBytes = 4096;
    assert(!first_states.empty() && first_states.size() <= PenList::kCapacity);
    std::array<std::uint32_t, PenList::kCapacity> states{};
    const auto pen_states = std::span(states).first(first_states.size());
    std::copy(first_states.begin(), first_states.end(), pen_states.begin());
    alignas(64) std::array<std::uint8_t, kPieceBytes + kKeyReadSlack> keys31{};
    alignas(64) std::array<std::uint8_t, kPieceBytes + kKeyReadSlack> keys32{};
    std::uint64_t drawn = 0;
    while (!bytes.empty()) {
        const std::span<std::uint8_t> piece = bytes.first(std::min(bytes.size(), kPieceBytes));
        const std::size_t drawing = count_drawing(piece);
        fold_text_keys(pen_states, mode, keys31.data(), keys32.data(), drawing);
        [[maybe_unused]] const std::size_t used = shift_forwards(piece, keys31.data(), keys32.data());
        assert(used == drawing);
        const KeyStream::Jump jump = KeyStream::jump(drawing);
        for (auto& state : pen_states)
            state = jump(state);
        drawn += drawing;
        bytes = bytes.subspan(piece.size());
    }
    return drawn;
}

} // namespace vrlx
#endif
