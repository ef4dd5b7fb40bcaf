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

int seven_bit_code(std::uint8_t byte)
{
    return byte & 0x7F;
}

struct CodeClass {
    std::uint8_t low;
    std::uint8_t size; // 0 for the codes that are never shifted
};

constexpr std::array<CodeClass, 128> kClasses = [] {
    std::array<CodeClass, 128> classes{};
    for (int code = 33; code < 128; ++code)
        classes[static_cast<std::size_t>(code)] = {static_cast<std::uint8_t>(class_low(code)),
                                                   static_cast<std::uint8_t>(class_size(code))};
    return classes;
}();

// The cyclic form of shift_code, with the mode fixed for the whole piece so the loop does
// not branch on it; the block-form tests hold it to the byte-at-a-time cipher.
template <TextMode kMode>
void shift_piece(std::span<std::uint8_t> piece, const std::uint32_t* states)
{
    for (auto& byte : piece) {
        const int code = seven_bit_code(byte);
        const CodeClass code_class = kClasses[static_cast<std::size_t>(code)];
        if (code_class.size == 0) {
            byte = static_cast<std::uint8_t>(code);
            continue;
        }
        const int size = code_class.size;
        const int key = KeyStream::key_from_state(size, *states++);
        int offset = code - code_class.low;
        if constexpr (kMode == TextMode::encrypt) {
            offset += key;
            offset -= offset >= size ? size : 0;
        } else {
            offset -= key;
            offset += offset < 0 ? size : 0;
        }
        byte = static_cast<std::uint8_t>(code_class.low + offset);
    }
}

} // namespace

void TextTransform::transform(std::span<std::uint8_t> bytes, KeyStream& key_stream)
{
    std::array<std::uint32_t, kPieceBytes> states;
    while (!bytes.empty()) {
        const std::span<std::uint8_t> piece = bytes.first(std::min(bytes.size(), kPieceBytes));
        std::size_t drawing = 0;
        for (const std::uint8_t byte : piece)
            drawing += kClasses[static_cast<std::size_t>(seven_bit_code(byte))].size != 0;
        key_stream.fill_states(std::span(states.data(), drawing));
        if (m_mode == TextMode::encrypt)
            shift_piece<TextMode::encrypt>(piece, states.data());
        else
            shift_piece<TextMode::decrypt>(piece, states.data());
        bytes = bytes.subspan(piece.size());
    }
}

} // namespace vrlx
