// Every pass at once over stretches in any order gives the bytes of pass after pass over the
// whole buffer.
#include "binary_tool/byte_stretch.h"

#include "binary_tool/byte_cipher.h"
#include "core/keys/key_stream.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

TEST(ByteStretchTransform, StretchesInAnyOrderMatchPassAfterPass)
{
    const auto original = testing::random_bytes<std::vector<std::uint8_t>>(20000, 5);
    for (int count = 1; count <= PenList::kCapacity; ++count) {
        SCOPED_TRACE(::testing::Message() << count << " pens");
        PenList pens;
        for (int i = 0; i < count; ++i)
            pens.add(1234.5f + static_cast<float>(i) * 17.25f);

        std::vector<std::uint8_t> expected = original;
        for (const float pen : pens.pens()) {
            KeyStream stream;
            stream.seed_from_pen(pen);
            ByteCipher().transform(expected, stream);
        }

        // Back to front, in uneven stretches.
        std::vector<std::uint8_t> actual = original;
        ByteStretchTransform transform(pens);
        std::size_t end = actual.size();
        while (end > 0) {
            const std::size_t begin = end > 3001 ? end - 3001 : 0;
            const auto next = transform.transform(std::span(actual).subspan(begin, end - begin), begin);
            EXPECT_EQ(next, end);
            end = begin;
        }
        EXPECT_EQ(actual, expected);
    }
}

} // namespace
} // namespace vrlx
