// The verdict: found only clear of chance and of the next distinct candidate, the top-bit
// twin folded away first.
#include "vorlix/recover/verdict.h"

#include "vorlix/recover/text_evidence.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

const std::string kLetter = "Dear Martha, thank you for your letter of last week. We arrived safely and the "
                            "house is just as we left it, the garden a little wilder.\n";

// Each plain text reads as a letter, clear of its near twins.
std::vector<RecoveredCandidate> ranked(std::initializer_list<std::pair<std::uint32_t, double>> seeds_and_bits)
{
    std::vector<RecoveredCandidate> candidates;
    for (const auto& [seed, bits] : seeds_and_bits)
        candidates.push_back({.seed = seed, .bits = bits, .kind = "text", .plain = {kLetter.begin(), kLetter.end()}});
    return candidates;
}

TEST(Verdict, FindsOnlyACandidateClearOfChanceAndOfTheNext)
{
    const TextEvidence evidence;
    const std::vector<std::uint8_t> noise(4000, 0x9C);
    const struct {
        std::vector<RecoveredCandidate> candidates;
        bool found;
        double margin;
        const char* why;
    } cases[] = {
        {ranked({{1, 300}, {2, 30}}), true, 270, "far ahead"},
        {ranked({{1, 60}, {2, 44}}), true, 16, "just clear of the next"},
        {ranked({{1, 60}, {2, 45}}), false, 15, "not clear of the next"},
        {ranked({{1, 39}, {2, 10}}), false, 29, "not clear of chance, 24 bits"},
        {ranked({{1, 40}}), true, 16, "alone: measured against chance"},
        {{}, false, 0, "nothing"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.why);
        const Verdict verdict =
            judge(sample.candidates, 24.0, CipherFormat::binary, noise, evidence, {.last = "last", .twins = "twins"});
        EXPECT_EQ(verdict.found, sample.found);
        EXPECT_DOUBLE_EQ(verdict.margin, sample.margin);
        EXPECT_EQ(verdict.reason, sample.found ? "" : "last");
    }
}

TEST(Verdict, AChecksumOutweighsTheMarginAndTiesAreSaid)
{
    const TextEvidence evidence;
    const std::vector<std::uint8_t> noise(4000, 0x9C);
    const VerdictReasons reasons{.last = "last", .twins = "twins"};
    auto verified = ranked({{1, 30}, {2, 30}});
    verified.front().checksum = ChecksumState::verified;
    const Verdict by_checksum = judge(verified, 24.0, CipherFormat::binary, noise, evidence, reasons);
    EXPECT_TRUE(by_checksum.found);
    EXPECT_TRUE(by_checksum.verified);
    const Verdict tied =
        judge(ranked({{1, 200}, {2, 200}, {3, 199.5}, {4, 30}}), 24.0, CipherFormat::binary, noise, evidence, reasons);
    EXPECT_FALSE(tied.found);
    EXPECT_EQ(tied.tied, 3u);
    EXPECT_EQ(tied.reason, "3 candidates fit equally well, listed below; the file does not tell them apart");
}

// A one-pen candidate of a file of several pens can fit well, yet its own near twins read
// as well as it does: no find.
TEST(Verdict, ACandidateNoClearerThanItsNearTwinsIsNoFind)
{
    const TextEvidence evidence;
    const std::vector<std::uint8_t> noise(4000, 0x9C);
    auto candidates = ranked({{1, 300}, {2, 30}});
    // A run of zeros: its near twins turn it into runs of other bytes, which read as well.
    candidates.front().plain.assign(2000, 0);
    candidates.front().kind = "data";
    const Verdict verdict =
        judge(candidates, 24.0, CipherFormat::binary, noise, evidence, {.last = "last", .twins = "twins"});
    EXPECT_FALSE(verdict.found);
    EXPECT_EQ(verdict.reason, "twins");
}

TEST(Verdict, FoldsTheTopBitTwinIntoTheCandidateAboveIt)
{
    auto candidates = ranked({{0x123456, 300}, {0x923456, 280}, {0x023456, 30}, {0xA23456, 20}, {0x823456, 10}});
    fold_top_bit_twins(candidates);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].seed, 0x123456u);
    EXPECT_EQ(candidates[1].seed, 0x023456u);
    EXPECT_EQ(candidates[2].seed, 0xA23456u);
}

} // namespace
} // namespace vrlx
