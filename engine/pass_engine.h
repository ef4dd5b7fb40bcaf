// One keyed pass over the whole file per pen: 512-byte blocks, then the tail, with a
// progress glyph before each.
#pragma once

#include "engine/byte_transform.h"

namespace vrlx {

class BlockFile;
class Console;
class KeyStream;
class PenList;

class PassEngine {
public:
    static constexpr std::size_t kBlockSize = 512;
    static constexpr std::uint8_t kEvenBlockGlyph = 24;
    static constexpr std::uint8_t kOddBlockGlyph = 25;
    static constexpr std::uint8_t kTailGlyph = 18;

    PassEngine(BlockFile& files, Console& console, KeyStream& key_stream)
        : m_files(files)
        , m_console(console)
        , m_key_stream(key_stream)
    {
    }

    // The file must already be open for binary access; it is neither opened nor closed here.
    void run_passes(int file_number, const PenList& pens, ByteTransform& transform);

private:
    BlockFile& m_files;
    Console& m_console;
    KeyStream& m_key_stream;
};

} // namespace vrlx
