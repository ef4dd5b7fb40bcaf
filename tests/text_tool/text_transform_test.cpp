// The text transform for one pass against the reference one code at a time, and mode D
// undoing mode E apart from the eighth bit.
#include "text_tool/text_transform.h"

#include "tests/support/block_form_check.h"
#include "tests/support/cipher_reference.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

// Compares the block form with a reference that ciphers one byte at a time, then pins two
// properties directly. Bytes whose low seven bits are at most 32 must leave the key stream where
// it was, and mode D must bring back the seven-bit codes that mode E changed. The second property
// is tested through a helper that makes one pass per pen, in the order of its list.
TEST(TextTransform, BlockFormMatchesTheCipherOneCodeAtATime)
{
    for (const TextMode mode : {TextMode::encrypt, TextMode::decrypt}) {
        SCOPED_TRACE(mode == TextMode::encrypt ? "mode E" : "mode D");
        TextTransform transform(mode);
        const auto per_byte = [mode](std::uint8_t byte, testing::ReferenceKeyStream& stream) {
            return testing::reference_text_cipher(byte, mode, stream);
        };
        testing::expect_block_form_matches(transform, per_byte, testing::mixed_text_bytes(20000, 4), 0xABCDEF);
    }
}

TEST(TextTransform, BlockOfUnshiftedBytesDrawsNothing)
{
    // Control bytes, blanks and the same with the eighth bit set.
    std::vector<std::uint8_t> bytes;
    for (int value = 0; value <= 32; ++value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value + 128));
    }
    KeyStream stream(0x777777);
    TextTransform(TextMode::encrypt).transform(bytes, stream);
    EXPECT_EQ(stream.state(), 0x777777u);
    // Each value was pushed twice, plain and with 128 added, so index i came from value i / 2.
    // Bytes 64 and 65 went in as 32 and 160, and both must come out as 32.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], i / 2) << "byte " << i;
}

void run_passes_by_hand(std::vector<std::uint8_t>& bytes, TextMode mode, std::initializer_list<float> pens)
{
    TextTransform transform(mode);
    KeyStream stream;
    for (const float pen : pens) {
        // One stream serves all passes, so without this each pass would carry on from the state
        // the previous one left.
        stream.seed_from_pen(pen);
        transform.transform(bytes, stream);
    }
}

TEST(TextTransform, DecryptingWithThePensInAnotherOrderRestoresSevenBitCodes)
{
    std::vector<std::uint8_t> original;
    for (int round = 0; round < 6; ++round) {
        for (int value = 0; value < 256; ++value)
            original.push_back(static_cast<std::uint8_t>(value));
    }
    std::vector<std::uint8_t> expected;
    for (const std::uint8_t byte : original)
        expected.push_back(static_cast<std::uint8_t>(byte % 128));

    std::vector<std::uint8_t> bytes = original;
    run_passes_by_hand(bytes, TextMode::encrypt, {3.0f, 1234.5f, 7.0e-3f});
    // Fails if the encrypting passes did no more than clear the eighth bit, which would make the
    // final comparison prove nothing.
    EXPECT_NE(bytes, expected);
    // This is neither the encrypting order nor its reverse, so the test holds only if these passes
    // can be undone in a different order.
    run_passes_by_hand(bytes, TextMode::decrypt, {7.0e-3f, 3.0f, 1234.5f});
    EXPECT_EQ(bytes, expected);
}

} // namespace
} // namespace vrlx
