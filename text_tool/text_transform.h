// The text tool's transform for the pass engine: each byte loses its eighth bit and goes
// through the text cipher in the tool's mode.
#pragma once

#include "core/keys/key_stream.h"
#include "engine/byte_transform.h"
#include "text_tool/text_cipher.h"

#include <cstdint>
#include <span>

namespace vrlx {

class TextTransform : public ByteTransform {
public:
    explicit TextTransform(TextMode mode) : m_mode(mode) {}

    // Draws one key value per byte whose 7-bit code is 33..127, in order, and none for the rest.
    void transform(std::span<std::uint8_t> bytes, KeyStream& key_stream) override;

private:
    TextMode m_mode;
};

} // namespace vrlx
