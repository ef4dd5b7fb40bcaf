// A zone's digest is taken stretch by stretch as the sweep goes and checked in one piece on
// resume, so the two must agree however the bytes were cut.
#include "engine/checksums.h"

#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace vrlx {
namespace {

TEST(DigestStream, EqualsTheDigestOfTheWholeHoweverTheBytesAreCut)
{
    const auto bytes = testing::random_bytes<std::vector<std::uint8_t>>(5000, 9);
    const std::vector<std::vector<std::size_t>> cuts = {
        {}, {5000}, {1, 4999}, {240, 16, 4744}, {512, 512, 512, 3464}, {0, 2500, 0, 2500}, {4999, 1}};
    DigestStream stream;
    for (const auto& pieces : cuts) {
        SCOPED_TRACE(pieces.size());
        stream.restart();
        std::size_t begin = 0;
        for (const std::size_t size : pieces) {
            stream.add(std::span(bytes).subspan(begin, size));
            begin += size;
        }
        EXPECT_EQ(stream.value(), digest_of(std::span(bytes).first(begin)));
    }
}

} // namespace
} // namespace vrlx
