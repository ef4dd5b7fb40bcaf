// Block and tail arithmetic is 64-bit, so files past 16,777,215 bytes (and past 4 GiB) are
// walked like any other, one glyph per 512-byte block.
#include "engine/pass_engine.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/keys/key_stream.h"
#include "core/tool/pen_list.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vrlx {

void PassEngine::run_passes(int file_number, const PenList& pens, ByteTransform& transform)
{
    std::array<std::uint8_t, kBlockSize> block{};
    std::array<std::uint8_t, kBlockSize - 1> tail_storage{};

    for (const float pen : pens.pens()) {
        m_key_stream.seed_from_pen(pen);
        const std::uint64_t length = m_files.length(file_number);
        const std::uint64_t whole_blocks = length / kBlockSize;
        const std::size_t tail_length = static_cast<std::size_t>(length % kBlockSize);

        for (std::uint64_t index = 0; index < whole_blocks; ++index) {
            m_console.print_glyph(index % 2 == 0 ? kEvenBlockGlyph : kOddBlockGlyph);
            const auto position = static_cast<std::int64_t>(index * kBlockSize + 1);
            m_files.read_at(file_number, position, block);
            transform.transform(block, m_key_stream);
            m_files.write_at(file_number, position, block);
        }

        if (tail_length != 0) {
            const std::span<std::uint8_t> tail(tail_storage.data(), tail_length);
            std::fill(tail.begin(), tail.end(), std::uint8_t{' '});
            m_console.print_glyph(kTailGlyph);
            const auto position = static_cast<std::int64_t>(whole_blocks * kBlockSize + 1);
            m_files.read_at(file_number, position, tail);
            transform.transform(tail, m_key_stream);
            m_files.write_at(file_number, position, tail);
        }
    }
}

} // namespace vrlx
