// Both formats' stretch transforms, every pass at once, on every instruction set the kernels
// were built for, against pass after pass of the reference: odd lengths and offsets, key
// indices across the period's end and beyond 2^32, one to ten pens, from the tables and from
// direct draws, in both text modes.
#include "ciphers/byte_stretch.h"
#include "ciphers/text_stretch.h"
#include "tests/support/cipher_reference.h"
#include "tests/support/each_vector_target.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Cipher {
    const char* name;
    // Pens whose seeds differ in every byte, with a carry through all of them and a subnormal.
    std::array<float, PenList::kCapacity> pens;
    std::unique_ptr<StretchTransform> (*make)(const PenList& pens, KeySource source);
    // Pass after pass over `bytes`, giving the key index after them.
    std::uint64_t (*reference)(std::span<std::uint8_t> bytes, std::span<const float> pens, std::uint64_t key_index);
    // The usual input: any bytes, or text with control characters and high bits.
    Bytes (*sample)(std::size_t count, unsigned seed);
};

template <TextMode mode>
std::unique_ptr<StretchTransform> make_text(const PenList& pens, KeySource source)
{
    return std::make_unique<TextStretchTransform>(mode, pens, source);
}

template <TextMode mode>
std::uint64_t text_reference(std::span<std::uint8_t> bytes, std::span<const float> pens, std::uint64_t key_index)
{
    return testing::reference_text_passes(bytes, pens, mode, key_index);
}

const Cipher kCiphers[] = {
    {"binary",
     {1234.5f, 2.0f, std::bit_cast<float>(0x42FFFFFFu), 1.0e-44f, 3.0e38f, 0.1f, 7.0f, 65536.0f, 1.0f, 271828.0f},
     [](const PenList& pens, KeySource source) -> std::unique_ptr<StretchTransform> {
         return std::make_unique<ByteStretchTransform>(pens, source);
     },
     [](std::span<std::uint8_t> bytes, std::span<const float> pens, std::uint64_t key_index) {
         testing::reference_byte_passes(bytes, pens, key_index);
         return key_index + bytes.size();
     },
     [](std::size_t count, unsigned seed) { return testing::random_bytes<Bytes>(count, seed); }},
    {"text E",
     {2.5f, 1.0e-44f, std::bit_cast<float>(0x42FFFFFFu), 3.0e38f, 1234.5f, 0.25f, 5.5f, 65536.0f, 9.0f, 271828.0f},
     make_text<TextMode::encrypt>,
     text_reference<TextMode::encrypt>,
     testing::mixed_text_bytes},
    {"text D",
     {2.5f, 1.0e-44f, std::bit_cast<float>(0x42FFFFFFu), 3.0e38f, 1234.5f, 0.25f, 5.5f, 65536.0f, 9.0f, 271828.0f},
     make_text<TextMode::decrypt>,
     text_reference<TextMode::decrypt>,
     testing::mixed_text_bytes},
};

PenList first_pens(const Cipher& cipher, int count)
{
    PenList list;
    for (int i = 0; i < count; ++i)
        list.add(cipher.pens[static_cast<std::size_t>(i)]);
    return list;
}

struct Stretch {
    std::size_t offset; // in the buffer, so that vectors meet every alignment
    std::size_t length;
    std::uint64_t key_index;
    const char* why;
};

constexpr std::uint64_t kPeriod = std::uint64_t{1} << 24;

constexpr Stretch kStretches[] = {
    {0, 0, 5, "empty"},
    {0, 1, 0, "one byte from the start"},
    {1, 63, 1, "odd length at an odd offset and key index"},
    {3, 4099, 77777, "past a whole piece"},
    {3, 9099, 77777, "past two whole pieces"},
    {0, 9001, kPeriod - 4001, "across the end of the period"},
    {2, 2049, kPeriod - 1, "from the last index of the period"},
    {5, 3333, (std::uint64_t{1} << 32) + 12345, "beyond 2^32"},
    {7, 777, (std::uint64_t{1} << 63) + 3 * kPeriod - 5, "near 2^63, across a period's end"},
};

class StretchOnEachTarget : public testing::OnEachVectorTarget {};

void expect_stretches_match_reference(KeySource source, std::initializer_list<int> pen_counts)
{
    for (const Cipher& cipher : kCiphers) {
        const Bytes original = cipher.sample(10000, 5);
        for (const int count : pen_counts) {
            SCOPED_TRACE(::testing::Message() << cipher.name << ", " << count << " pens");
            const PenList pens = first_pens(cipher, count);
            const auto transform = cipher.make(pens, source);
            for (const Stretch& stretch : kStretches) {
                SCOPED_TRACE(stretch.why);
                Bytes actual = original;
                Bytes expected = original;
                const std::uint64_t next = cipher.reference(std::span(expected).subspan(stretch.offset, stretch.length),
                                                            pens.pens(), stretch.key_index);
                EXPECT_EQ(
                    transform->transform(std::span(actual).subspan(stretch.offset, stretch.length), stretch.key_index),
                    next);
                ASSERT_EQ(actual, expected);
            }
        }
    }
}

constexpr auto kEveryPenCount = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_P(StretchOnEachTarget, DirectDrawsMatchPassAfterPass)
{
    expect_stretches_match_reference(KeySource::direct_draws, kEveryPenCount);
}

// The tables are filled by the same kernels as the direct draws, which the test above holds
// to the reference for every pen count on every target; here each target builds tables for
// the pen counts that lay its lanes out differently (four vectors a pen, and one), and the
// CPU's own target for every count.
TEST_P(StretchOnEachTarget, TablesMatchPassAfterPass)
{
    expect_stretches_match_reference(KeySource::period_table, {1, 3});
}

TEST(StretchTransform, TablesMatchPassAfterPassForEveryPenCount)
{
    expect_stretches_match_reference(KeySource::period_table, kEveryPenCount);
}

TEST_P(StretchOnEachTarget, TablesAndDirectDrawsAgreeOverTheWholePeriod)
{
    // Every byte draws, so the stretch reads every entry of every table, and once more the
    // first ones.
    Bytes original(kPeriod + 1000);
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<std::uint8_t>(33 + i % 95);
    for (const Cipher& cipher : kCiphers) {
        SCOPED_TRACE(cipher.name);
        const PenList pens = first_pens(cipher, 3);
        Bytes from_tables = original;
        Bytes drawn = original;
        cipher.make(pens, KeySource::period_table)->transform(from_tables, 0);
        cipher.make(pens, KeySource::direct_draws)->transform(drawn, 0);
        EXPECT_TRUE(from_tables == drawn);
    }
}

TEST(StretchTransform, StretchesInAnyOrderMatchPassAfterPass)
{
    for (const Cipher& cipher : kCiphers) {
        const Bytes original = cipher.sample(20000, 6);
        for (const int count : {1, 4, 10}) {
            SCOPED_TRACE(::testing::Message() << cipher.name << ", " << count << " pens");
            const PenList pens = first_pens(cipher, count);
            Bytes expected = original;
            cipher.reference(expected, pens.pens(), 0);

            // Front to back in uneven stretches, each from the key index the last one gave;
            // then back to front from those key indices. The run is too short for the tables.
            constexpr std::size_t kUneven = 2999;
            Bytes forward = original;
            const auto transform = cipher.make(pens, KeySource::chosen_by_length);
            std::vector<std::uint64_t> key_indices{0};
            for (std::size_t begin = 0; begin < forward.size(); begin += kUneven) {
                const std::size_t length = std::min(kUneven, forward.size() - begin);
                key_indices.push_back(
                    transform->transform(std::span(forward).subspan(begin, length), key_indices.back()));
            }
            EXPECT_EQ(forward, expected);

            Bytes backward = original;
            for (std::size_t piece = key_indices.size() - 1; piece-- > 0;) {
                const std::size_t begin = piece * kUneven;
                const std::size_t length = std::min(kUneven, backward.size() - begin);
                EXPECT_EQ(transform->transform(std::span(backward).subspan(begin, length), key_indices[piece]),
                          key_indices[piece + 1]);
            }
            EXPECT_EQ(backward, expected);
        }
    }
}

// The table's threshold is passed part way through a run: the bytes after it come from the
// tables, and are the same.
TEST(StretchTransform, RunThatReachesTheTableThresholdGivesTheSameBytes)
{
    const std::size_t length = std::max(ByteStretchTransform::table_threshold(PenList::kCapacity),
                                        TextStretchTransform::table_threshold(PenList::kCapacity)) +
                               3000;
    for (const Cipher& cipher : kCiphers) {
        SCOPED_TRACE(cipher.name);
        const PenList pens = first_pens(cipher, PenList::kCapacity);
        const Bytes original = cipher.sample(length, 7);
        Bytes chosen = original;
        Bytes drawn = original;
        const auto by_length = cipher.make(pens, KeySource::chosen_by_length);
        const auto direct = cipher.make(pens, KeySource::direct_draws);
        std::uint64_t chosen_index = 999;
        std::uint64_t drawn_index = 999;
        for (std::size_t begin = 0; begin < length; begin += std::size_t{1} << 20) {
            const std::size_t size = std::min(std::size_t{1} << 20, length - begin);
            chosen_index = by_length->transform(std::span(chosen).subspan(begin, size), chosen_index);
            drawn_index = direct->transform(std::span(drawn).subspan(begin, size), drawn_index);
        }
        EXPECT_EQ(chosen_index, drawn_index);
        EXPECT_TRUE(chosen == drawn);
    }
}

TEST(StretchTransform, NoPensLeaveTheBytesAndCountTheDrawingOnes)
{
    for (const Cipher& cipher : kCiphers) {
        SCOPED_TRACE(cipher.name);
        const Bytes original = cipher.sample(100, 8);
        Bytes bytes = original;
        Bytes counted = original;
        EXPECT_EQ(cipher.make(PenList(), KeySource::chosen_by_length)->transform(bytes, 40),
                  cipher.reference(counted, {}, 40));
        EXPECT_EQ(bytes, original);
    }
}

TEST(TextStretchTransform, DecryptingUndoesEncryptingApartFromTheEighthBit)
{
    Bytes original = testing::mixed_text_bytes(30000, 11);
    Bytes seven_bits = original;
    for (auto& byte : seven_bits)
        byte &= 0x7F;
    const PenList pens = first_pens(kCiphers[1], 6);
    Bytes bytes = original;
    TextStretchTransform(TextMode::encrypt, pens, KeySource::period_table).transform(bytes, 123);
    EXPECT_NE(bytes, seven_bits);
    TextStretchTransform(TextMode::decrypt, pens, KeySource::direct_draws).transform(bytes, 123);
    EXPECT_EQ(bytes, seven_bits);
}

} // namespace
} // namespace vrlx

// At global scope: the macro names `testing`, which vrlx::testing would hide.
using vrlx::StretchOnEachTarget;
VRLX_INSTANTIATE_ON_EACH_VECTOR_TARGET(StretchOnEachTarget);
