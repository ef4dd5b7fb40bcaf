// What the pass engine applies to the file's bytes: each tool's cipher behind one interface,
// handed a block at a time so that large files stay fast.
#pragma once

#include "core/keys/key_stream.h"

#include <cstdint>
#include <span>

namespace vrlx {

class ByteTransform {
public:
    virtual ~ByteTransform() = default;
    // Transforms the bytes in place, in order, exactly as one byte at a time would,
    // drawing key values from `key_stream` in that order.
    virtual void transform(std::span<std::uint8_t> bytes, KeyStream& key_stream) = 0;
};

} // namespace vrlx
