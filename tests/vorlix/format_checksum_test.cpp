#include "vorlix/format_checksum.h"

#include "tests/support/random_bytes.h"
#include "tests/vorlix/format_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(std::size_t count)
{
    Bytes bytes;
    const std::string line = "every chunk of this line is known, and so is its CRC\n";
    while (bytes.size() < count)
        bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.resize(count);
    return bytes;
}

Bytes changed(Bytes bytes, std::size_t at)
{
    bytes[at] ^= 0x01;
    return bytes;
}

Bytes joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(FormatChecksum, VerifiesWhatTheFileCarriesAndFailsOnOneChangedByte)
{
    const Bytes gzip = testing::gzip_file(text_bytes(20000));
    const Bytes png = testing::png_file(testing::random_bytes<Bytes>(5000, 1));
    const Bytes zip = testing::zip_file(text_bytes(3000), text_bytes(9000));
    const struct {
        Bytes file;
        ChecksumState state;
        const char* format;
        const char* why;
    } cases[] = {
        {gzip, ChecksumState::verified, "gzip", "a gzip member"},
        {changed(gzip, gzip.size() / 2), ChecksumState::failed, "gzip", "a byte of its deflate stream"},
        {changed(gzip, gzip.size() - 6), ChecksumState::failed, "gzip", "a byte of its stored CRC"},
        {changed(gzip, gzip.size() - 2), ChecksumState::failed, "gzip", "a byte of its stored length"},
        {joined(gzip, gzip), ChecksumState::verified, "gzip", "two members, as joined files are"},
        {joined(gzip, changed(gzip, gzip.size() / 2)), ChecksumState::failed, "gzip", "the second member changed"},
        {joined(gzip, Bytes(100, 0)), ChecksumState::verified, "gzip", "zeros after the member, as tapes pad"},
        {Bytes(gzip.begin(), gzip.end() - 4), ChecksumState::none, "gzip", "cut before its checksum ends"},
        {png, ChecksumState::verified, "PNG", "every chunk"},
        {changed(png, 3000), ChecksumState::failed, "PNG", "a byte of the image data"},
        {changed(png, 8 + 4 + 4 + 2), ChecksumState::failed, "PNG", "a byte of the header chunk"},
        {joined(Bytes(png.begin(), png.begin() + 8), Bytes(100, 0xFF)), ChecksumState::none, "PNG",
         "a signature before bytes that are no chunks: nothing to check"},
        {zip, ChecksumState::verified, "ZIP", "a stored entry and a deflated one with a descriptor"},
        {changed(zip, 30 + 10 + 1000), ChecksumState::failed, "ZIP", "a byte of the stored entry"},
        {changed(zip, 30 + 10 + 3000 + 30 + 12 + 20), ChecksumState::failed, "ZIP", "a byte of the deflated entry"},
        {text_bytes(5000), ChecksumState::none, "", "a type without a checksum"},
        {Bytes{0x1F, 0x8B}, ChecksumState::none, "", "too short to say its type"},
    };
    for (const auto& file : cases) {
        SCOPED_TRACE(file.why);
        const ChecksumOutcome whole = check_format_checksum(file.file);
        EXPECT_EQ(whole.state, file.state) << whole.detail;
        EXPECT_EQ(whole.format, file.format);
        // Fed a byte at a time, every header is split at every place.
        FormatChecksum bytewise;
        for (const std::uint8_t byte : file.file)
            bytewise.feed({&byte, 1});
        EXPECT_EQ(bytewise.finish().state, file.state);
    }
}

// What recover counts for a gzip cut short: how far its deflate data inflates cleanly,
// which a header before random bytes does not.
TEST(FormatChecksum, CountsHowFarACutGzipInflates)
{
    const Bytes gzip = testing::gzip_file(testing::mixed_text_bytes(20000, 3));
    ASSERT_GT(gzip.size(), 600u);
    const ChecksumOutcome cut = check_format_checksum(Bytes(gzip.begin(), gzip.begin() + 600));
    EXPECT_EQ(cut.state, ChecksumState::none);
    EXPECT_EQ(cut.inflated_cleanly, 600u - 10u);
    Bytes named{0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3, 'a', '.', 't', 'x', 't', 0};
    const ChecksumOutcome noise = check_format_checksum(joined(named, testing::random_bytes<Bytes>(600, 9)));
    EXPECT_LT(noise.inflated_cleanly, 100u);
}

TEST(FormatChecksum, SaysWhatDidNotMatch)
{
    const Bytes png = testing::png_file(testing::random_bytes<Bytes>(5000, 1));
    EXPECT_EQ(check_format_checksum(changed(png, 3000)).detail, "the CRC of chunk 2 (IDAT) does not match");
    const Bytes gzip = testing::gzip_file(text_bytes(20000));
    EXPECT_EQ(check_format_checksum(changed(gzip, gzip.size() - 6)).detail,
              "the CRC-32 of what it inflates to does not match");
    const Bytes zip = testing::zip_file(text_bytes(3000), text_bytes(9000));
    EXPECT_EQ(check_format_checksum(changed(zip, 30 + 10 + 1000)).detail, "the CRC-32 of entry 1 does not match");
}

} // namespace
} // namespace vrlx
