// Pass after pass over the stretch with the byte cipher, each from its own jumped stream.
#include "binary_tool/byte_stretch.h"

#include "binary_tool/byte_cipher.h"
#include "core/keys/key_stream.h"

namespace vrlx {

std::uint64_t ByteStretchTransform::transform(std::span<std::uint8_t> bytes, std::uint64_t key_index)
{
    ByteCipher cipher;
    for (const float pen : m_pens.pens()) {
        KeyStream stream;
        stream.seed_from_pen(pen);
        stream.advance(key_index);
        cipher.transform(bytes, stream);
    }
    return key_index + bytes.size();
}

} // namespace vrlx
