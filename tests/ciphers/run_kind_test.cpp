// The words a journal names its run by, and the pens a run takes from what was typed.
#include "ciphers/run_kind.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace vrlx {
namespace {

// Two tables of cases drive the checks. The first turns a run kind into its tool and mode words
// and back again, so the two directions must stay inverse. The second gives one typed number to
// both formats and compares the pens as bit patterns.
TEST(RunKind, WordsNameEachRunAndNothingElse)
{
    struct Case {
        RunKind kind;
        std::string_view tool;
        std::string_view mode;
    };
    const Case cases[] = {
        {{CipherFormat::binary, Direction::encrypt}, "VRLX", ""},
        {{CipherFormat::binary, Direction::decrypt}, "VRLX", ""},
        {{CipherFormat::text, Direction::encrypt}, "VRLXT", "E"},
        {{CipherFormat::text, Direction::decrypt}, "VRLXT", "D"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.tool) + " " + std::string(item.mode));
        EXPECT_EQ(item.kind.tool(), item.tool);
        EXPECT_EQ(item.kind.mode(), item.mode);
        EXPECT_EQ(run_kind_from_words(item.tool, item.mode), item.kind);
    }
    // A binary run has no mode word and a text run needs one, in capitals; a near miss gives no
    // kind.
    EXPECT_EQ(run_kind_from_words("VRLX", "E"), std::nullopt);
    EXPECT_EQ(run_kind_from_words("VRLXT", ""), std::nullopt);
    EXPECT_EQ(run_kind_from_words("VRLXT", "e"), std::nullopt);
}

// Comparing patterns lets NaN match itself and keeps its sign visible. A refused pen becomes all
// ones, so no case may expect a pen with that pattern.
std::uint32_t bits(std::optional<float> pen)
{
    return pen ? std::bit_cast<std::uint32_t>(*pen) : 0xFFFFFFFFu;
}

TEST(RunKind, PensAreRefusedOrReplacedByFormat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float typed;
        std::optional<float> binary;
        std::optional<float> text;
    };
    // Binary refuses zeros and negatives. Text drops the sign before it replaces 0 and 1, so -5
    // gives 5 but -1 gives the replacement.
    const Case cases[] = {
        {5.0f, 5.0f, 5.0f},
        {-5.0f, std::nullopt, 5.0f},
        {0.0f, std::nullopt, kReplacementPen},
        {-0.0f, std::nullopt, kReplacementPen},
        {1.0f, 1.0f, kReplacementPen},
        {-1.0f, std::nullopt, kReplacementPen},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min(),
         std::numeric_limits<float>::denorm_min()},
        {-nan, std::nullopt, nan},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.typed);
        EXPECT_EQ(bits(pen_for_run(CipherFormat::binary, item.typed)), bits(item.binary));
        EXPECT_EQ(bits(pen_for_run(CipherFormat::text, item.typed)), bits(item.text));
    }
}

} // namespace
} // namespace vrlx
