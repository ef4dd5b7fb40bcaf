// The byte cipher for one pass, through the same kernels as every pass at once.
#include "binary_tool/byte_cipher.h"

#include "binary_tool/byte_kernels.h"

namespace vrlx {

void ByteCipher::transform(std::span<std::uint8_t> bytes, KeyStream& key_stream)
{
    const std::uint32_t first = KeyStream::advance(key_stream.state());
    xor_with_drawn_keys(bytes, {&first, 1});
    key_stream.advance(bytes.size());
}

} // namespace vrlx
