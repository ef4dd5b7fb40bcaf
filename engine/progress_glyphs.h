// The glyphs of the progress line, by what they stand for: one after the file name, one per
// 512-byte block of each pass (alternating) and one for its tail, and two with the line end.
#pragma once

#include <cstdint>

namespace vrlx {

inline constexpr std::uint8_t kProgressStartGlyph = 224; // shown as α
inline constexpr std::uint8_t kEvenBlockGlyph = 24; // ↑, for blocks 0, 2, 4, ...
inline constexpr std::uint8_t kOddBlockGlyph = 25; // ↓
inline constexpr std::uint8_t kTailGlyph = 18; // ↕
inline constexpr std::uint8_t kProgressEndGlyph = 234; // Ω, printed twice

} // namespace vrlx
