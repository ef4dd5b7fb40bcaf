// The block-against-byte check, cutting the input into calls of varied lengths.
#include "tests/support/block_form_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>

namespace vrlx::testing {

void expect_block_form_matches(ByteTransform& transform, const PerByteCipher& per_byte,
                               const std::vector<std::uint8_t>& original, std::uint32_t start_state)
{
    // One round of these lengths takes 11457 bytes, so a shorter input does not reach them all.
    // The zeros check that an empty call leaves the stream alone.
    constexpr std::size_t kCallLengths[] = {0, 1, 7, 8, 9, 31, 33, 100, 511, 512, 513, 0, 3, 4095, 4097, 1537};
    std::vector<std::uint8_t> by_block = original;
    std::vector<std::uint8_t> by_byte = original;
    KeyStream block_stream(start_state);
    ReferenceKeyStream byte_stream = ReferenceKeyStream::from_state(start_state);
    std::size_t start = 0;
    // An empty call does not move `start`, but `call` still counts on, so the loop cannot stick at
    // a zero.
    for (std::size_t call = 0; start < original.size(); ++call) {
        const std::size_t length = std::min(kCallLengths[call % std::size(kCallLengths)], original.size() - start);
        SCOPED_TRACE(::testing::Message() << "call of " << length << " bytes at " << start);
        transform.transform(std::span(by_block).subspan(start, length), block_stream);
        for (std::size_t i = start; i < start + length; ++i)
            by_byte[i] = per_byte(by_byte[i], byte_stream);
        // The whole buffers are compared, so a write outside the span of this call is caught too.
        ASSERT_EQ(by_block, by_byte);
        ASSERT_EQ(block_stream.state(), byte_stream.state());
        start += length;
    }
}

} // namespace vrlx::testing
