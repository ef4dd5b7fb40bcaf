// The byte cipher for one pass against the reference, its key bytes against the generator's
// table, and its undoing of itself.
#include "binary_tool/byte_cipher.h"

#include "tests/support/block_form_check.h"
#include "tests/support/cipher_reference.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::random_bytes;

TEST(ByteCipher, BlockFormMatchesOneByteAtATimeAcrossConsecutiveCalls)
{
    ByteCipher cipher;
    testing::expect_block_form_matches(cipher, &testing::reference_byte_cipher, random_bytes<Bytes>(20000, 1),
                                       0x123456);
}

TEST(ByteCipher, CombinesWithTheTabulatedKeyBytes)
{
    // The first key bytes after the states 0 and 1, as the generator's table gives them.
    std::vector<std::uint8_t> zeros(3, 0x00);
    KeyStream from_zero(0);
    ByteCipher().transform(zeros, from_zero);
    EXPECT_EQ(zeros, (std::vector<std::uint8_t>{195, 91, 27}));

    std::vector<std::uint8_t> ones(3, 0xFF);
    KeyStream from_one(1);
    ByteCipher().transform(ones, from_one);
    EXPECT_EQ(ones, (std::vector<std::uint8_t>{192 ^ 0xFF, 123 ^ 0xFF, 65 ^ 0xFF}));
}

TEST(ByteCipher, EncryptsWithTheKeyBytesOfThePen)
{
    // 1.0 and 2.0 share the top byte, so their key bytes differ by 128 throughout; the last
    // pen's low bytes are all 0xFF, so the seeding's carry runs through every byte.
    const float pens[] = {1.0f, 2.0f, 3.14159f, std::bit_cast<float>(0x42FFFFFFu), 1.0e-44f};
    for (const float pen : pens) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << pen);
        std::vector<std::uint8_t> bytes = random_bytes<Bytes>(1300, 2);
        std::vector<std::uint8_t> expected = bytes;
        testing::reference_byte_passes(expected, {&pen, 1});
        KeyStream stream;
        stream.seed_from_pen(pen);
        ByteCipher().transform(bytes, stream);
        EXPECT_EQ(bytes, expected);
    }
}

TEST(ByteCipher, SamePenTwiceRestoresTheBytes)
{
    const std::vector<std::uint8_t> original = random_bytes<Bytes>(2000, 3);
    std::vector<std::uint8_t> bytes = original;
    ByteCipher cipher;
    KeyStream stream;
    stream.seed_from_pen(271828.0f);
    cipher.transform(bytes, stream);
    EXPECT_NE(bytes, original);
    stream.seed_from_pen(271828.0f);
    cipher.transform(bytes, stream);
    EXPECT_EQ(bytes, original);
}

} // namespace
} // namespace vrlx
