// The text transform for one pass, through the same kernels as every pass at once.
#include "text_tool/text_transform.h"

#include "text_tool/text_kernels.h"

namespace vrlx {

void TextTransform::transform(std::span<std::uint8_t> bytes, KeyStream& key_stream)
{
    const std::uint32_t first = KeyStream::advance(key_stream.state());
    key_stream.advance(shift_with_drawn_keys(bytes, m_mode, {&first, 1}));
}

} // namespace vrlx
