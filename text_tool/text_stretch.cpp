// Pass after pass over the stretch with the text transform, each from its own jumped stream.
#include "text_tool/text_stretch.h"

#include "core/keys/key_stream.h"
#include "text_tool/text_transform.h"

#include <algorithm>

namespace vrlx {

std::uint64_t TextStretchTransform::transform(std::span<std::uint8_t> bytes, std::uint64_t key_index)
{
    const auto drawing = static_cast<std::uint64_t>(
        std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return class_size(byte & 0x7F) != 0; }));
    TextTransform text_transform(m_mode);
    for (const float pen : m_pens.pens()) {
        KeyStream stream;
        stream.seed_from_pen(pen);
        stream.advance(key_index);
        text_transform.transform(bytes, stream);
    }
    return key_index + drawing;
}

} // namespace vrlx
