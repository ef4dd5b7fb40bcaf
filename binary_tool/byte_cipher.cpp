// The byte cipher, drawing a block's key bytes at once rather than one per byte.
#include "binary_tool/byte_cipher.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vrlx {

namespace {

// One file block: the engine never hands more at once, and a longer span is taken in pieces
// so the key buffer stays on the stack.
constexpr std::size_t kPieceBytes = 512;
constexpr int kKeyValues = 256;

} // namespace

void ByteCipher::transform(std::span<std::uint8_t> bytes, KeyStream& key_stream)
{
    std::array<std::uint8_t, kPieceBytes> keys;
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), kPieceBytes);
        const std::span<std::uint8_t> piece_keys(keys.data(), count);
        key_stream.fill_key_values(kKeyValues, piece_keys);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] ^= piece_keys[i];
        bytes = bytes.subspan(count);
    }
}

std::uint8_t ByteCipher::transform_byte(std::uint8_t byte, KeyStream& key_stream)
{
    return static_cast<std::uint8_t>(byte ^ key_stream.key_value(kKeyValues));
}

} // namespace vrlx
