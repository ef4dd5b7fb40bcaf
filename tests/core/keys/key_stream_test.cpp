// The generator against the published states and key values, and its jumps against single
// steps and against the tests' own model.
#include "core/keys/key_stream.h"

#include "tests/support/cipher_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace vrlx {
namespace {

// Checks KeyStream, a generator with a 24-bit state, from its single step up to its long jumps. A
// draw first advances the state and then scales the new state to the range asked for, so the
// tables list the state before and after together with the keys. Seeding from a pen value is
// checked from the bit pattern to the first draw, and the jumps are compared with repeated single
// steps and with ReferenceKeyStream.
struct AdvanceCase {
    std::uint32_t state;
    std::uint32_t advanced;
    // For 256 the key is the top byte of the advanced state: 0xC39EC3 gives 0xC3, which is 195.
    // For 32 it is the top five bits, 195 / 8 = 24, and for 31 the product 31 * 0.7641 = 23.69 is
    // cut to 23.
    int key256;
    int key32;
    int key31;
};

TEST(KeyStream, AdvancesAndDrawsTheTabulatedKeyValues)
{
    // The first two groups are chains: the advanced state of one row is the starting state of the
    // next.
    const AdvanceCase cases[] = {
        {0x000000, 0xC39EC3, 195, 24, 23}, {0xC39EC3, 0x5B8E7A, 91, 11, 11},  {0x5B8E7A, 0x1B5B55, 27, 3, 3},
        {0x000001, 0xC0E2C0, 192, 24, 23}, {0xC0E2C0, 0x7BF683, 123, 15, 15}, {0x7BF683, 0x41873A, 65, 8, 7},
        {0xFFFFFF, 0xC65AC6, 198, 24, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.state);
        EXPECT_EQ(KeyStream::next_state(c.state), c.advanced);
        // One stream for each range, because a draw moves the state and a shared stream would give
        // the later draws other states.
        KeyStream a(c.state), b(c.state), d(c.state);
        EXPECT_EQ(a.key_value(256), c.key256);
        EXPECT_EQ(b.key_value(32), c.key32);
        EXPECT_EQ(d.key_value(31), c.key31);
        EXPECT_EQ(a.state(), c.advanced);
        KeyStream f(c.state);
        // Exact equality is right here: a 24-bit integer fits a float's significand, and dividing
        // by 2^24 changes only the exponent.
        EXPECT_EQ(f.next_fraction(), static_cast<float>(c.advanced) / 16777216.0f);
    }
}

TEST(KeyStream, ReachesTheTabulatedStateAfterAThousandAdvances)
{
    KeyStream stream(1);
    for (int i = 0; i < 999; ++i)
        stream.next_fraction();
    // Copied after 999 advances, so that each of the three draws makes the thousandth advance
    // itself. All see 0x2940C9: 0x29 is 41, 41 / 8 gives 5, and 31 * 0.16114 = 4.995 is cut to 4.
    KeyStream k32 = stream, k31 = stream;
    EXPECT_EQ(stream.key_value(256), 41);
    EXPECT_EQ(stream.state(), 0x2940C9u);
    EXPECT_EQ(k32.key_value(32), 5);
    EXPECT_EQ(k31.key_value(31), 4);
}

TEST(KeyStream, ExtremeStatesGiveExtremeKeyValues)
{
    // key_from_state scales the state it is given without advancing it. The largest state is still
    // below 1 as a fraction, so the key stays below the range: 31 * (2^24 - 1) / 2^24 is cut to
    // 30.
    EXPECT_EQ(KeyStream::key_from_state(256, 0), 0);
    EXPECT_EQ(KeyStream::key_from_state(31, 0), 0);
    EXPECT_EQ(KeyStream::key_from_state(256, 0xFFFFFF), 255);
    EXPECT_EQ(KeyStream::key_from_state(32, 0xFFFFFF), 31);
    EXPECT_EQ(KeyStream::key_from_state(31, 0xFFFFFF), 30);
}

// The state that advances to `state`: the multiplier is odd, so the map is invertible.
std::uint32_t previous_state(std::uint32_t state)
{
    // An odd number is its own inverse modulo 8, so the start has 3 good bits. The steps give 6,
    // 12, 24 and then more than the 32 bits that the type holds.
    std::uint32_t inverse = KeyStream::kMultiplier; // Newton: each step doubles the good bits
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - KeyStream::kMultiplier * inverse;
    // Undoes the step in reverse order, the increment first and the multiplier after it. The wrap
    // at 2^32 does no harm because the mask keeps only the low 24 bits.
    return ((state - KeyStream::kIncrement) * inverse) & KeyStream::kStateMask;
}

TEST(KeyStream, KeyValueFor31IsExactWhereASingleProductWouldRoundUp)
{
    for (std::uint32_t j = 1; j <= 15; ++j) {
        SCOPED_TRACE(j);
        // 31 * 0x108421 is 2^25 - 1, so 31 times the target is 2j * 2^24 - j. Divided by 2^24 that
        // lies just under 2j and must be cut to 2j - 1, but rounding to 24 bits first lifts it to
        // 2j. At j = 16 the target would no longer fit the state.
        const std::uint32_t target = j * 0x108421;
        ASSERT_EQ(KeyStream::next_state(previous_state(target)), target);
        KeyStream stream(previous_state(target));
        EXPECT_EQ(stream.key_value(31), static_cast<int>(2 * j - 1));
        // What a product rounded to single precision would have given.
        EXPECT_EQ(static_cast<int>(31.0f * (static_cast<float>(target) * 0x1p-24f)), static_cast<int>(2 * j));
    }
}

struct SeedCase {
    std::uint32_t pattern;
    // The pattern's sign bit is flipped, then the top byte is added to the low 24 bits and the sum
    // is kept to 24 bits. For 0x0000FFFF that is 0x00FFFF + 0x80 = 0x01007F.
    std::uint32_t seed;
    const char* why;
};

TEST(KeyStream, SeedsFromTheNegatedPattern)
{
    const SeedCase cases[] = {
        {0x3F800000, (0x800000 + 0xBF) & 0xFFFFFF, "1.0: byte 3 of -1.0 added to its low 24 bits"},
        {0x00FFFFFF, 0x80 - 1, "carry out of byte 2 dropped: seed is byte 3 minus 1"},
        {0x0000FFFF, 0x010000 + 0x80 - 1, "carry from byte 0 runs through byte 1 into byte 2"},
        {0x00000000, 0x000080, "plus zero"},
        {0x00000001, 0x000081, "smallest subnormal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(KeyStream::seed_for_pattern(c.pattern), c.seed);
        KeyStream stream;
        const float fraction = stream.seed_from_pen(std::bit_cast<float>(c.pattern));
        // seed_from_pen makes one advance and returns its fraction, so the state afterwards is one
        // step past the seed and the next key comes from the second step.
        EXPECT_EQ(stream.state(), KeyStream::next_state(c.seed));
        EXPECT_EQ(fraction, static_cast<float>(stream.state()) / 16777216.0f);
    }
}

TEST(KeyStream, PensTradingByte3ForTheLowBitsShareTheirSeed)
{
    // With the sign flipped, the sums are 0x10 + 0xC1 and 0x0F + 0xC2, both 0xD1.
    EXPECT_EQ(KeyStream::seed_for_pattern(0x41000010), KeyStream::seed_for_pattern(0x4200000F));
}

TEST(KeyStream, PensDifferingInTheLowestExponentBitDifferBy128AtEveryDraw)
{
    // 2.0 and 4.0 share the top byte 0x40 and differ only in bit 23.
    KeyStream two, four;
    // The seeds are 0x0000C0 and 0x8000C0, which are 2^23 apart. An odd multiplier keeps that
    // distance modulo 2^24, so the states differ in just the top bit at each step: 128 of 256, or
    // 16 of 32.
    two.seed_from_pen(2.0f);
    four.seed_from_pen(4.0f);
    for (int i = 0; i < 1000; ++i) {
        KeyStream two32 = two, four32 = four;
        const int a = two.key_value(256), b = four.key_value(256);
        // The added range keeps the left side of % from being negative, where C++ would give a
        // negative remainder.
        EXPECT_EQ((a - b + 256) % 256, 128);
        EXPECT_EQ((two32.key_value(32) - four32.key_value(32) + 32) % 32, 16);
    }
}

TEST(KeyStream, SamePenGivesTheSameStreamWhateverCameBefore)
{
    KeyStream first, second(0x123456);
    first.seed_from_pen(3.5f);
    second.next_fraction();
    second.seed_from_pen(3.5f);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(first.key_value(256), second.key_value(256));
}

TEST(KeyStream, HasTheFullPeriod)
{
    std::vector<bool> seen(1u << 24);
    std::uint32_t state = 0;
    for (std::uint32_t i = 0; i < (1u << 24); ++i) {
        // Stops at the first repeat, which would otherwise be reported again for millions of
        // steps. With 2^24 possible states, 2^24 steps without a repeat visit each state once, and
        // the walk must then be back at 0.
        ASSERT_FALSE(seen[state]) << "state repeated after " << i << " steps";
        seen[state] = true;
        state = KeyStream::next_state(state);
    }
    EXPECT_EQ(state, 0u);
}

TEST(KeyStream, AdvanceByNMatchesNSingleSteps)
{
    // Counts around the powers of two that the squaring walks, and past the period.
    const std::uint64_t counts[] = {0,
                                    1,
                                    2,
                                    3,
                                    7,
                                    8,
                                    9,
                                    1000,
                                    65535,
                                    65536,
                                    1u << 23,
                                    (1u << 24) - 1,
                                    1u << 24,
                                    (1u << 24) + 5,
                                    (std::uint64_t{1} << 40) + 12345};
    for (const std::uint32_t start : {0u, 1u, 0xABCDEFu, 0xFFFFFFu}) {
        for (const std::uint64_t count : counts) {
            SCOPED_TRACE(::testing::Message() << "start " << start << " count " << count);
            std::uint32_t stepped = start;
            // A whole period returns to the same state, so only the remainder is stepped: 2^40 +
            // 12345 needs 12345 steps. This leans on the full period checked above.
            for (std::uint64_t i = 0; i < count % (1u << 24); ++i)
                stepped = KeyStream::next_state(stepped);
            EXPECT_EQ(KeyStream::advanced_by(start, count), stepped);
            KeyStream stream(start);
            stream.advance(count);
            EXPECT_EQ(stream.state(), stepped);
        }
    }
}

TEST(KeyStream, StateForAKeyIndexIsTheStateOfThatDraw)
{
    // The last index is the largest that fits; adding one wraps to 0, which agrees with the period
    // because 2^64 is a multiple of 2^24.
    const std::uint64_t indices[] = {
        0, 1, 2, 999, (1u << 24) - 1, 1u << 24, (std::uint64_t{1} << 32) + 7, ~std::uint64_t{0}};
    for (const float pen : {1.0f, 2.5f, 1.0e-44f, 3.0e38f}) {
        for (const std::uint64_t index : indices) {
            SCOPED_TRACE(::testing::Message() << pen << " at " << index);
            testing::ReferenceKeyStream model(pen);
            // Indices count from 0: the model passes over that many draws and then makes the
            // indexed one, so the state compared is the one after that draw.
            model.skip(index);
            model.next_key(256);
            EXPECT_EQ(KeyStream::state_for_key(pen, index), model.state());
        }
        // And the model's jump is the model's own steps.
        testing::ReferenceKeyStream jumped(pen), stepped(pen);
        jumped.skip(5000);
        for (int i = 0; i < 5000; ++i)
            stepped.next_key(256);
        EXPECT_EQ(jumped.state(), stepped.state());
    }
}

} // namespace
} // namespace vrlx
