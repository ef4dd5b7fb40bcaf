// The text kernels on every instruction set they were built for: the branch-free shift
// against the cipher's rule for every byte and every key, and the count of drawing bytes.
#include "ciphers/text_kernels.h"

#include "ciphers/text_cipher.h"
#include "tests/support/each_vector_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

class TextKernelsOnEachTarget : public testing::OnEachVectorTarget {};

TEST_P(TextKernelsOnEachTarget, ShiftFollowsTheRuleForEveryByteAndKey)
{
    // Every byte with every key of its class, the bytes in an order that puts drawing and
    // non-drawing ones at every lane, and each drawing byte given its own key slot.
    for (int key = 0; key < 32; ++key) {
        SCOPED_TRACE(::testing::Message() << "key " << key);
        std::vector<std::uint8_t> bytes;
        for (int round = 0; round < 3; ++round) {
            for (int value = 0; value < 256; ++value)
                bytes.push_back(static_cast<std::uint8_t>((value * 37 + round * 11) % 256));
        }
        std::vector<std::uint8_t> keys31(bytes.size() + kKeyReadSlack, 0xEE);
        std::vector<std::uint8_t> keys32(bytes.size() + kKeyReadSlack, 0xEE);
        std::vector<std::uint8_t> expected;
        std::size_t slot = 0;
        for (const std::uint8_t byte : bytes) {
            const int code = byte & 0x7F;
            const int size = class_size(code);
            if (size != 0) {
                // The other class's table holds a key that would show if it were read.
                keys31[slot] = static_cast<std::uint8_t>(size == 31 ? key % 31 : 30 - key % 31);
                keys32[slot] = static_cast<std::uint8_t>(size == 32 ? key : 31 - key);
                ++slot;
            }
            expected.push_back(static_cast<std::uint8_t>(shift_code(code, TextMode::encrypt,
                                                                    size == 31   ? key % 31
                                                                    : size == 32 ? key
                                                                                 : 0)));
        }
        // Cut short of a whole vector so that the padded last block is taken too.
        bytes.resize(bytes.size() - 5);
        expected.resize(bytes.size());
        EXPECT_EQ(shift_forwards(bytes, keys31.data(), keys32.data()), count_drawing(expected));
        ASSERT_EQ(bytes, expected);
    }
}

TEST_P(TextKernelsOnEachTarget, CountsTheBytesThatDraw)
{
    std::vector<std::uint8_t> bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    // 33..127 and 161..255 draw: 95 of each half.
    EXPECT_EQ(count_drawing(bytes), 190u);
    EXPECT_EQ(count_drawing(std::span(bytes).first(34)), 1u);
    EXPECT_EQ(count_drawing(std::span(bytes).subspan(127, 35)), 2u);
    EXPECT_EQ(count_drawing({}), 0u);
}

} // namespace
} // namespace vrlx

// At global scope: the macro names `testing`, which vrlx::testing would hide.
using vrlx::TextKernelsOnEachTarget;
VRLX_INSTANTIATE_ON_EACH_VECTOR_TARGET(TextKernelsOnEachTarget);
