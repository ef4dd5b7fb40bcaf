// The common last stretch of both tools: open for binary access, the notice block, the busy
// line, every pass, close, and the end of the progress line.
#pragma once

#include <span>
#include <string_view>

namespace vrlx {

class BlockFile;
class ByteTransform;
class Console;
class KeyStream;
class PenList;

void rewrite_file(Console& console, BlockFile& files, KeyStream& key_stream, std::string_view file_name,
                  const PenList& pens, std::span<const std::string_view> notice_block, ByteTransform& transform);

} // namespace vrlx
