// Every pass at once, on every instruction set the kernels were built for, against pass after
// pass of the reference: odd lengths and offsets, key indices across the period's end and
// beyond 2^32, one to ten pens, from the table and from direct draws.
#include "ciphers/byte_stretch.h"

#include "tests/support/cipher_reference.h"
#include "tests/support/each_vector_target.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::random_bytes;

// Pens whose seeds differ in every byte, with a carry through all of them and a subnormal.
PenList first_pens(int count)
{
    const float pens[] = {1234.5f, 2.0f,     std::bit_cast<float>(0x42FFFFFFu), 1.0e-44f, 3.0e38f, 0.1f, 7.0f, 65536.0f,
                          1.0f,    271828.0f};
    PenList list;
    for (int i = 0; i < count; ++i)
        list.add(pens[i]);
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
    {0, 9001, kPeriod - 4001, "across the end of the period"},
    {2, 2049, kPeriod - 1, "from the last index of the period"},
    {5, 3333, (std::uint64_t{1} << 32) + 12345, "beyond 2^32"},
    {7, 777, (std::uint64_t{1} << 63) + 3 * kPeriod - 5, "near 2^63, across a period's end"},
};

class ByteStretchOnEachTarget : public testing::OnEachVectorTarget {};

void expect_stretches_match_reference(KeySource source, std::initializer_list<int> pen_counts)
{
    const std::vector<std::uint8_t> original = random_bytes<Bytes>(10000, 5);
    for (const int count : pen_counts) {
        SCOPED_TRACE(::testing::Message() << count << " pens");
        const PenList pens = first_pens(count);
        ByteStretchTransform transform(pens, source);
        for (const Stretch& stretch : kStretches) {
            SCOPED_TRACE(stretch.why);
            std::vector<std::uint8_t> actual = original;
            std::vector<std::uint8_t> expected = original;
            const auto span = std::span(actual).subspan(stretch.offset, stretch.length);
            EXPECT_EQ(transform.transform(span, stretch.key_index), stretch.key_index + stretch.length);
            testing::reference_byte_passes(std::span(expected).subspan(stretch.offset, stretch.length), pens.pens(),
                                           stretch.key_index);
            ASSERT_EQ(actual, expected);
        }
    }
}

constexpr auto kEveryPenCount = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_P(ByteStretchOnEachTarget, DirectDrawsMatchPassAfterPass)
{
    expect_stretches_match_reference(KeySource::direct_draws, kEveryPenCount);
}

// The table is filled by the same kernel as the direct draws, which the test above holds to
// the reference for every pen count on every target; here each target builds tables for the
// pen counts that lay its lanes out differently (four vectors a pen, and one), and the CPU's
// own target for every count.
TEST_P(ByteStretchOnEachTarget, TableMatchesPassAfterPass)
{
    expect_stretches_match_reference(KeySource::period_table, {1, 3});
}

TEST(ByteStretchTransform, TableMatchesPassAfterPassForEveryPenCount)
{
    expect_stretches_match_reference(KeySource::period_table, kEveryPenCount);
}

TEST_P(ByteStretchOnEachTarget, TableAndDirectDrawsAgreeOverTheWholePeriod)
{
    const PenList pens = first_pens(3);
    std::vector<std::uint8_t> from_table(kPeriod + 1000);
    std::vector<std::uint8_t> drawn(from_table.size());
    ByteStretchTransform(pens, KeySource::period_table).transform(from_table, 0);
    ByteStretchTransform(pens, KeySource::direct_draws).transform(drawn, 0);
    EXPECT_TRUE(from_table == drawn);
}

TEST(ByteStretchTransform, StretchesInAnyOrderMatchPassAfterPass)
{
    const std::vector<std::uint8_t> original = random_bytes<Bytes>(20000, 6);
    for (const int count : {1, 4, 10}) {
        SCOPED_TRACE(::testing::Message() << count << " pens");
        const PenList pens = first_pens(count);
        std::vector<std::uint8_t> expected = original;
        testing::reference_byte_passes(expected, pens.pens());

        // Back to front, in uneven stretches; the run is too short for the table.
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

TEST(ByteStretchTransform, RunLongEnoughForTheTableGivesTheSameBytes)
{
    const PenList pens = first_pens(2);
    const std::vector<std::uint8_t> original = random_bytes<Bytes>(5000, 7);
    std::vector<std::uint8_t> expected = original;
    testing::reference_byte_passes(expected, pens.pens(), 999);
    std::vector<std::uint8_t> actual = original;
    ByteStretchTransform(pens, ByteStretchTransform::table_threshold(2)).transform(actual, 999);
    EXPECT_EQ(actual, expected);
}

TEST(ByteStretchTransform, NoPensLeaveTheBytes)
{
    const std::vector<std::uint8_t> original = random_bytes<Bytes>(100, 8);
    std::vector<std::uint8_t> bytes = original;
    EXPECT_EQ(ByteStretchTransform(PenList()).transform(bytes, 40), 140u);
    EXPECT_EQ(bytes, original);
}

} // namespace
} // namespace vrlx

// At global scope: the macro names `testing`, which vrlx::testing would hide.
using vrlx::ByteStretchOnEachTarget;
VRLX_INSTANTIATE_ON_EACH_VECTOR_TARGET(ByteStretchOnEachTarget);
