// Pass 1's glyphs as blocks get done, the later passes' in one go at the end.
#include "legacy/progress_glyphs.h"

#include "core/console/console.h"

#include <algorithm>

namespace vrlx {

ProgressGlyphs::ProgressGlyphs(Console& console, std::uint64_t length, int passes)
    : m_console(console)
    , m_length(length)
    , m_passes(passes)
    , m_blocks(length / kBlockSize)
    , m_per_pass(m_blocks + (length % kBlockSize != 0 ? 1 : 0))
{
}

void ProgressGlyphs::show_done(std::uint64_t done)
{
    if (m_finished)
        return;
    if (done < m_length) {
        // The blocks done, and the glyph of the one being worked on.
        show_first_pass_up_to(std::min(m_per_pass, done / kBlockSize + 1));
        return;
    }
    show_first_pass_up_to(m_per_pass);
    for (int pass = 1; pass < m_passes; ++pass) {
        m_console.print_glyph_run(m_blocks, kEvenBlockGlyph, kOddBlockGlyph);
        if (m_per_pass > m_blocks)
            m_console.print_glyph(kTailGlyph);
    }
    m_finished = true;
}

void ProgressGlyphs::show_first_pass_up_to(std::uint64_t count)
{
    if (count <= m_shown)
        return;
    const std::uint64_t blocks_end = std::min(count, m_blocks);
    if (blocks_end > m_shown) {
        const bool even = m_shown % 2 == 0;
        m_console.print_glyph_run(blocks_end - m_shown, even ? kEvenBlockGlyph : kOddBlockGlyph,
                                  even ? kOddBlockGlyph : kEvenBlockGlyph);
    }
    if (count > m_blocks)
        m_console.print_glyph(kTailGlyph);
    m_shown = count;
}

} // namespace vrlx
