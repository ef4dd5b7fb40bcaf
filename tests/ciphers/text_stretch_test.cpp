// Every pass at once, on every instruction set the kernels were built for, against pass after
// pass of the reference in both modes: odd lengths and offsets, key indices across the
// period's end and beyond 2^32, one to ten pens, from the tables and from direct draws.
#include "ciphers/text_stretch.h"

#include "tests/support/cipher_reference.h"
#include "tests/support/each_vector_target.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

PenList first_pens(int count)
{
    const float pens[] = {2.5f, 1.0e-44f, std::bit_cast<float>(0x42FFFFFFu), 3.0e38f, 1234.5f, 0.25f, 5.5f, 65536.0f,
                          9.0f, 271828.0f};
    PenList list;
    for (int i = 0; i < count; ++i)
        list.add(pens[i]);
    return list;
}

struct Stretch {
    std::size_t offset;
    std::size_t length;
    std::uint64_t key_index;
    const char* why;
};

constexpr std::uint64_t kPeriod = std::uint64_t{1} << 24;

constexpr Stretch kStretches[] = {
    {0, 0, 5, "empty"},
    {0, 1, 0, "one byte from the start"},
    {1, 63, 1, "odd length at an odd offset and key index"},
    {3, 9099, 77777, "past two whole pieces"},
    {0, 9001, kPeriod - 3001, "across the end of the period"},
    {2, 2049, kPeriod - 1, "from the last index of the period"},
    {5, 3333, (std::uint64_t{1} << 32) + 12345, "beyond 2^32"},
    {7, 777, (std::uint64_t{1} << 63) + 3 * kPeriod - 5, "near 2^63, across a period's end"},
};

class TextStretchOnEachTarget : public testing::OnEachVectorTarget {};

void expect_stretches_match_reference(KeySource source, std::initializer_list<int> pen_counts)
{
    const std::vector<std::uint8_t> original = testing::mixed_text_bytes(10000, 9);
    for (const TextMode mode : {TextMode::encrypt, TextMode::decrypt}) {
        for (const int count : pen_counts) {
            SCOPED_TRACE(::testing::Message() << count << " pens, mode " << (mode == TextMode::encrypt ? "E" : "D"));
            const PenList pens = first_pens(count);
            TextStretchTransform transform(mode, pens, source);
            for (const Stretch& stretch : kStretches) {
                SCOPED_TRACE(stretch.why);
                std::vector<std::uint8_t> actual = original;
                std::vector<std::uint8_t> expected = original;
                const std::uint64_t next = testing::reference_text_passes(
                    std::span(expected).subspan(stretch.offset, stretch.length), pens.pens(), mode, stretch.key_index);
                const auto span = std::span(actual).subspan(stretch.offset, stretch.length);
                EXPECT_EQ(transform.transform(span, stretch.key_index), next);
                ASSERT_EQ(actual, expected);
            }
        }
    }
}

constexpr auto kEveryPenCount = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_P(TextStretchOnEachTarget, DirectDrawsMatchPassAfterPass)
{
    expect_stretches_match_reference(KeySource::direct_draws, kEveryPenCount);
}

// The tables are filled by the same kernel as the direct draws, which the test above holds to
// the reference for every pen count on every target; here each target builds tables for the
// pen counts that lay its lanes out differently (four vectors a pen, and one), and the CPU's
// own target for every count.
TEST_P(TextStretchOnEachTarget, TablesMatchPassAfterPass)
{
    expect_stretches_match_reference(KeySource::period_table, {1, 3});
}

TEST(TextStretchTransform, TablesMatchPassAfterPassForEveryPenCount)
{
    expect_stretches_match_reference(KeySource::period_table, kEveryPenCount);
}

TEST_P(TextStretchOnEachTarget, TablesAndDirectDrawsAgreeOverTheWholePeriod)
{
    // Every byte draws, so the stretch reads every entry of both tables, and once more the
    // first ones.
    const PenList pens = first_pens(3);
    std::vector<std::uint8_t> original(kPeriod + 1000);
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<std::uint8_t>(33 + i % 95);
    for (const TextMode mode : {TextMode::encrypt, TextMode::decrypt}) {
        std::vector<std::uint8_t> from_tables = original;
        std::vector<std::uint8_t> drawn = original;
        TextStretchTransform(mode, pens, KeySource::period_table).transform(from_tables, 0);
        TextStretchTransform(mode, pens, KeySource::direct_draws).transform(drawn, 0);
        EXPECT_TRUE(from_tables == drawn);
    }
}

TEST(TextStretchTransform, ConsecutiveStretchesMatchPassAfterPass)
{
    const std::vector<std::uint8_t> original = testing::mixed_text_bytes(20000, 10);
    for (const TextMode mode : {TextMode::encrypt, TextMode::decrypt}) {
        for (const int count : {1, 4, 10}) {
            SCOPED_TRACE(::testing::Message() << count << " pens, mode " << (mode == TextMode::encrypt ? "E" : "D"));
            const PenList pens = first_pens(count);
            std::vector<std::uint8_t> expected = original;
            testing::reference_text_passes(expected, pens.pens(), mode);

            std::vector<std::uint8_t> actual = original;
            TextStretchTransform transform(mode, pens);
            std::uint64_t key_index = 0;
            for (std::size_t begin = 0; begin < actual.size(); begin += 2999) {
                const std::size_t length = std::min<std::size_t>(2999, actual.size() - begin);
                key_index = transform.transform(std::span(actual).subspan(begin, length), key_index);
            }
            EXPECT_EQ(actual, expected);
        }
    }
}

TEST(TextStretchTransform, DecryptingUndoesEncryptingApartFromTheEighthBit)
{
    std::vector<std::uint8_t> original = testing::mixed_text_bytes(30000, 11);
    std::vector<std::uint8_t> seven_bits = original;
    for (auto& byte : seven_bits)
        byte &= 0x7F;
    const PenList pens = first_pens(6);
    std::vector<std::uint8_t> bytes = original;
    TextStretchTransform(TextMode::encrypt, pens, KeySource::period_table).transform(bytes, 123);
    EXPECT_NE(bytes, seven_bits);
    TextStretchTransform(TextMode::decrypt, pens, KeySource::direct_draws).transform(bytes, 123);
    EXPECT_EQ(bytes, seven_bits);
}

TEST(TextStretchTransform, NoPensLeaveTheBytesAndCountTheDrawingOnes)
{
    const std::vector<std::uint8_t> original = testing::mixed_text_bytes(100, 12);
    std::vector<std::uint8_t> bytes = original;
    std::uint64_t drawing = 0;
    for (const std::uint8_t byte : bytes)
        drawing += (byte & 0x7F) > 32;
    EXPECT_EQ(TextStretchTransform(TextMode::encrypt, PenList()).transform(bytes, 40), 40 + drawing);
    EXPECT_EQ(bytes, original);
}

} // namespace
} // namespace vrlx

// At global scope: the macro names `testing`, which vrlx::testing would hide.
using vrlx::TextStretchOnEachTarget;
VRLX_INSTANTIATE_ON_EACH_VECTOR_TARGET(TextStretchOnEachTarget);
