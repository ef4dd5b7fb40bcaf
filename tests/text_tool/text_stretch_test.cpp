// Every pass at once over stretches gives the bytes of pass after pass over the whole buffer,
// in both modes, and returns the key index after each stretch.
#include "text_tool/text_stretch.h"

#include "core/keys/key_stream.h"
#include "tests/support/random_bytes.h"
#include "text_tool/text_transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

// Both sides start from the same random bytes and the same pens. The expected bytes come from one
// TextTransform pass per pen over the whole buffer, with the stream freshly seeded each time. The
// actual bytes come from a single TextStretchTransform fed consecutive stretches, where the key
// index returned by one call goes into the next, so the stretches have to run in order.
TEST(TextStretchTransform, StretchesMatchPassAfterPassInBothModes)
{
    const auto original = testing::random_bytes<std::vector<std::uint8_t>>(20000, 9);
    for (const TextMode mode : {TextMode::encrypt, TextMode::decrypt}) {
        for (int count = 1; count <= PenList::kCapacity; ++count) {
            SCOPED_TRACE(::testing::Message() << count << " pens, mode " << static_cast<int>(mode));
            PenList pens;
            for (int i = 0; i < count; ++i)
                pens.add(2.5f + static_cast<float>(i) * 3.0f);

            std::vector<std::uint8_t> expected = original;
            for (const float pen : pens.pens()) {
                KeyStream stream;
                stream.seed_from_pen(pen);
                TextTransform(mode).transform(expected, stream);
            }

            std::vector<std::uint8_t> actual = original;
            TextStretchTransform transform(mode, pens);
            std::uint64_t key_index = 0;
            // 20000 bytes make six stretches of 2999 and a last one of 2006, so a short tail is
            // covered too.
            for (std::size_t begin = 0; begin < actual.size(); begin += 2999) {
                const std::size_t length = std::min<std::size_t>(2999, actual.size() - begin);
                // Counted from the original bytes, since the transform overwrites the others in
                // place. 0xA1 has low seven bits 33 and counts; 0xA0 has 32 and does not.
                std::uint64_t drawing = 0;
                for (std::size_t i = begin; i < begin + length; ++i)
                    drawing += (original[i] & 0x7F) >= 33;
                const auto next = transform.transform(std::span(actual).subspan(begin, length), key_index);
                EXPECT_EQ(next, key_index + drawing);
                key_index = next;
            }
            EXPECT_EQ(actual, expected);
        }
    }
}

} // namespace
} // namespace vrlx
