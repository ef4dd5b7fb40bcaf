// The text transform a block at a time: the states for the block's shifted codes are drawn
// in one go, then handed out to those codes in order, so the stream runs exactly as it would
// byte by byte.
#include "text_tool/text_transform.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vrlx {

namespace {

// One file block: the engine never hands more at once, and a longer span is taken in pieces
// so the state buffer stays on the stack.
constexpr std::size_t kPieceBytes = 512;

int seven_bit_code(std::uint8_t byte) { return byte & 0x7F; }

} // namespace

void TextTransform::transform(std::span<std::uint8_t> bytes, KeyStream& key_stream)
{
    std::array<std::uint32_t, kPieceBytes> states;
    while (!bytes.empty()) {
        const std::span<std::uint8_t> piece = bytes.first(std::min(bytes.size(), kPieceBytes));
        const auto drawing = std::count_if(piece.begin(), piece.end(), [](std::uint8_t byte) {
            return class_size(seven_bit_code(byte)) != 0;
        });
        key_stream.fill_states(std::span(states.data(), static_cast<std::size_t>(drawing)));
        std::size_t next_state = 0;
        for (auto& byte : piece) {
            const int code = seven_bit_code(byte);
            const int size = class_size(code);
            if (size != 0)
                byte = static_cast<std::uint8_t>(
                    shift_code(code, m_mode, KeyStream::key_from_state(size, states[next_state++])));
            else
                byte = static_cast<std::uint8_t>(code);
        }
        bytes = bytes.subspan(piece.size());
    }
}

} // namespace vrlx
