// A check shared by the ciphers' tests: a transform's block form must run exactly as the
// reference cipher applied one byte at a time.
#pragma once

#include "core/keys/key_stream.h"
#include "engine/byte_transform.h"
#include "tests/support/cipher_reference.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vrlx::testing {

using PerByteCipher = std::function<std::uint8_t(std::uint8_t, ReferenceKeyStream&)>;

// Feeds `original` to `transform` in consecutive calls of varied lengths (empty, around the
// vector widths, around the 512-byte block and the 4096-byte piece) on one stream, and byte
// by byte to `per_byte` on a reference stream from the same state; after every call the bytes
// and the two streams must agree, so each call is seen to start where the last one left the
// stream.
void expect_block_form_matches(ByteTransform& transform, const PerByteCipher& per_byte,
                               const std::vector<std::uint8_t>& original, std::uint32_t start_state);

} // namespace vrlx::testing
