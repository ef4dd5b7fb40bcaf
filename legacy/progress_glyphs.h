// The progress line: its glyphs, by what they stand for, and when the sweep shows them.
//
// Pass after pass over the file printed, per pass, a glyph before each 512-byte block (24 and
// 25 in turn, from 24) and one before the tail (18). The sweep does every pass at once, so the
// same glyphs follow the bytes written:
//
// - The glyph of a block claims that the block is being worked on, as it did when it was
//   printed just before the block was read. So before the first read one glyph stands, and
//   once the first n blocks of the file are written, the glyphs of pass 1 up to block n.
// - The glyphs of pass 2 come after all of pass 1's, so they can only follow the end of the
//   sweep: once the last byte is written, every pass is done everywhere, and the glyphs of the
//   later passes follow at once.
//
// So the screen never claims more than the file holds, and a run that ends normally prints
// exactly the glyphs, in exactly the order, that pass after pass printed.
#pragma once

#include <cstdint>

namespace vrlx {

class Console;

inline constexpr std::uint8_t kProgressStartGlyph = 224; // shown as α
inline constexpr std::uint8_t kEvenBlockGlyph = 24; // ↑, for blocks 0, 2, 4, ...
inline constexpr std::uint8_t kOddBlockGlyph = 25; // ↓
inline constexpr std::uint8_t kTailGlyph = 18; // ↕
inline constexpr std::uint8_t kProgressEndGlyph = 234; // Ω, printed twice

class ProgressGlyphs {
public:
    static constexpr std::uint64_t kBlockSize = 512;

    ProgressGlyphs(Console& console, std::uint64_t length, int passes);

    // Brings the line up to `done` bytes from the start of the file rewritten by every pass.
    void show_done(std::uint64_t done);

private:
    // Pass 1's glyphs from the number already shown up to `count`.
    void show_first_pass_up_to(std::uint64_t count);

    Console& m_console;
    std::uint64_t m_length;
    int m_passes;
    std::uint64_t m_blocks;
    std::uint64_t m_per_pass; // glyphs of one pass
    std::uint64_t m_shown = 0; // of pass 1
    bool m_finished = false;
};

} // namespace vrlx
