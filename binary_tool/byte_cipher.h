// The binary tool's cipher: every byte exclusive-or one key byte, so the same pens that
// encrypt a file also decrypt it.
#pragma once

#include "core/keys/key_stream.h"
#include "engine/byte_transform.h"

#include <cstdint>
#include <span>

namespace vrlx {

class ByteCipher : public ByteTransform {
public:
    // Draws exactly one key value per byte, whatever the byte's value.
    void transform(std::span<std::uint8_t> bytes, KeyStream& key_stream) override;
};

} // namespace vrlx
