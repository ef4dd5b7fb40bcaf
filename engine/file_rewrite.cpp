// Nothing of the file is written before open_binary succeeds, so every failure up to the
// first pass leaves it untouched.
#include "engine/file_rewrite.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/tool/build_identity.h"
#include "engine/pass_engine.h"
#include "engine/progress_glyphs.h"

#include <string>

namespace vrlx {

void rewrite_file(Console& console, BlockFile& files, KeyStream& key_stream, std::string_view file_name,
                  const PenList& pens, std::span<const std::string_view> notice_block, ByteTransform& transform)
{
    constexpr int kFileNumber = 1;
    files.open_binary(file_name, kFileNumber);
    print_lines(console, notice_block);
    console.print_text("Busy flipping bits in file ", LineEnd::without);
    console.print_text(file_name, LineEnd::without);
    console.print_glyph(kProgressStartGlyph);

    PassEngine(files, console, key_stream).run_passes(kFileNumber, pens, transform);

    files.close_all();
    console.print_text(std::string(2, static_cast<char>(kProgressEndGlyph)), LineEnd::with);
}

} // namespace vrlx
