#include "vorlix/result_check.h"

#include "ciphers/stretch_transform.h"
#include "core/keys/key_stream.h"
#include "tests/support/random_bytes.h"
#include "tests/vorlix/format_files.h"
#include "vorlix/pen_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

PenList pens_of(const std::vector<std::string>& texts, CipherFormat format)
{
    PenList pens;
    for (const auto& text : texts)
        pens.add(pen_from_text(text, format, 1));
    return pens;
}

Bytes through(Bytes bytes, CipherFormat format, Direction direction, const std::vector<std::string>& pens)
{
    make_stretch_transform({format, direction}, pens_of(pens, format))->transform(bytes, 0);
    return bytes;
}

Bytes file_start(const char* path, std::size_t length)
{
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(std::min(bytes.size(), length));
    return bytes;
}

ResultVerdict whole_verdict(CipherFormat format, const std::vector<std::string>& pens, const Bytes& result)
{
    ResultCheck check(format, pens_of(pens, format));
    check.feed(result);
    return check.finish();
}

// Pens 3 to 7.5 below all have seeds ending in 00C0, 11 and 2222.25 do not: 7's near twins
// decrypt every byte with its low bits right. 4321 is far from every pen here.
TEST(ResultCheck, NearTwinsOfTheRightPenFailAndNameIt)
{
    const char* text = "/usr/share/common-licenses/Apache-2.0";
    const char* program = "/usr/bin/ls";
    if (!std::filesystem::exists(text) || !std::filesystem::exists(program))
        GTEST_SKIP() << "needs this machine's licence texts and ls";
    Bytes archive_content = file_start(text, 20000);
    const struct {
        Bytes plain;
        CipherFormat format;
        ResultLook right;
        const char* why;
    } files[] = {
        {file_start(text, kJudgedLength), CipherFormat::binary, ResultLook::plausible, "a licence text"},
        {file_start(text, kJudgedLength), CipherFormat::text, ResultLook::plausible, "the same in the text format"},
        {file_start(program, 64 * 1024), CipherFormat::binary, ResultLook::plausible, "an executable"},
        {testing::png_file(file_start(program, 20000)), CipherFormat::binary, ResultLook::verified, "a PNG"},
        {testing::gzip_file(archive_content), CipherFormat::binary, ResultLook::verified, "a gzip without a name"},
    };
    const struct {
        std::vector<std::string> encrypted;
        std::vector<std::string> given;
        std::string named; // a near twin that reads better; empty for noise
    } pens[] = {
        {{"7"}, {"7.5"}, "pen 7"},
        {{"7"}, {"6"}, "pen 7"},
        {{"7"}, {"5"}, "pen 7"},
        {{"7"}, {"3"}, "pen 7"},
        {{"7"}, {"4321"}, ""},
        {{"11", "7"}, {"11", "7.5"}, "7 as pen 2"},
        {{"11", "2222.25", "7"}, {"11", "2222.25", "4"}, "7 as pen 3"},
    };
    for (const auto& file : files) {
        for (const auto& run : pens) {
            SCOPED_TRACE(std::string(file.why) + ", given " + run.given.back());
            const Bytes cipher = through(file.plain, file.format, Direction::encrypt, run.encrypted);
            EXPECT_EQ(whole_verdict(file.format, run.encrypted,
                                    through(cipher, file.format, Direction::decrypt, run.encrypted))
                          .look,
                      file.right);
            const ResultVerdict wrong =
                whole_verdict(file.format, run.given, through(cipher, file.format, Direction::decrypt, run.given));
            EXPECT_FALSE(is_right(wrong));
            EXPECT_EQ(wrong.look, run.named.empty() ? ResultLook::noise : ResultLook::twin_reads_better);
            EXPECT_EQ(wrong.twin_pens, run.named);
        }
    }
}

// Bytes from two ranges that bit 7 swaps: the top-bit twin of the pen (3.5 for 7) reads the
// same but for a signature, which tells bit 7; without one nothing does.
TEST(ResultCheck, OnlyASignatureOrTextTellsTheTopBitTwinApart)
{
    Bytes pixels = testing::random_bytes<Bytes>(kJudgedLength, 8);
    for (auto& byte : pixels)
        byte = static_cast<std::uint8_t>(0x10 | (byte & 0x8F));
    Bytes picture = pixels;
    const Bytes header{'B', 'M', 0x36, 0x30, 0, 0, 0, 0, 0, 0};
    std::copy(header.begin(), header.end(), picture.begin());
    const auto judged = [](const Bytes& plain, const char* pen) {
        const Bytes cipher = through(plain, CipherFormat::binary, Direction::encrypt, {"7"});
        return judge_reading(CipherFormat::binary, pens_of({pen}, CipherFormat::binary),
                             through(cipher, CipherFormat::binary, Direction::decrypt, {pen}));
    };
    EXPECT_EQ(judged(picture, "7").look, ResultLook::plausible);
    const ResultVerdict twin = judged(picture, "3.5");
    EXPECT_EQ(twin.look, ResultLook::twin_reads_better);
    EXPECT_EQ(twin.twin_pens, "pen 7");
    const ResultVerdict untold = judged(pixels, "7");
    EXPECT_EQ(untold.look, ResultLook::twin_reads_as_well);
    EXPECT_EQ(untold.twin_pens, "pen 3.5");
}

TEST(ResultCheck, ATwinsPenTextReadsBackToItsSeed)
{
    for (const CipherFormat format : {CipherFormat::binary, CipherFormat::text}) {
        for (const std::uint32_t seed : {0xE000C0u, 0x0000C0u, 0xFFFFFFu, 0x123456u, 0x000000u}) {
            SCOPED_TRACE(seed);
            const std::string text = pen_text_for_seed(seed, format);
            EXPECT_EQ(KeyStream::seed_for_pattern(std::bit_cast<std::uint32_t>(pen_from_text(text, format, 1))), seed);
        }
    }
    EXPECT_EQ(pen_text_for_seed(0xE000C0, CipherFormat::binary), "7");
}

TEST(ResultCheck, TheVerdictSaysWhetherAChecksumOrAJudgementSpoke)
{
    const Bytes gzip = testing::gzip_file(Bytes(5000, 'a'));
    EXPECT_EQ(verdict_text(whole_verdict(CipherFormat::binary, {"5"}, gzip)),
              "verified by the file's own checksum (gzip)");
    Bytes broken = gzip;
    broken[broken.size() - 6] ^= 1;
    EXPECT_EQ(verdict_text(whole_verdict(CipherFormat::binary, {"5"}, broken)),
              "the result fails the file's own checksum (gzip: the CRC-32 of what it inflates to does not match), as "
              "with a wrong pen or the other format");
    EXPECT_NE(verdict_text(whole_verdict(CipherFormat::binary, {"5"}, testing::random_bytes<Bytes>(4000, 3)))
                  .find("a judgement of how the result reads"),
              std::string::npos);
}

} // namespace
} // namespace vrlx
