// The progress bar of a rewrite in place, which counts the bytes of the one sweep that does
// every pass, whatever the number of pens.
#include "vorlix/in_place.h"

#include "core/platform/clock.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"
#include "tests/vorlix/fake_host.h"
#include "vorlix/progress_bar.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace vrlx {
namespace {

// A second passes between any two looks, so the bar draws at every advance.
class SteppingClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() override
    {
        m_time += std::chrono::seconds(1);
        return m_time;
    }

private:
    std::chrono::steady_clock::time_point m_time{};
};

std::vector<int> percentages_drawn(const std::string& error)
{
    std::vector<int> shares;
    const std::regex share(R"(\] +(\d+)% )");
    for (auto match = std::sregex_iterator(error.begin(), error.end(), share); match != std::sregex_iterator(); ++match)
        shares.push_back(std::stoi((*match)[1].str()));
    return shares;
}

TEST(InPlaceProgress, TenPenBarMovesEvenlyZoneByZone)
{
    constexpr std::size_t kZone = 1024;
    constexpr std::size_t kZones = 8;
    testing::FakeFileSystem file_system;
    file_system.add_file("/DATA.BIN", testing::random_bytes<std::vector<std::uint8_t>>(kZones * kZone, 5));
    testing::FakeStreams streams;
    streams.error_terminal = true;
    SteppingClock clock;
    ProgressBar progress(streams, clock, Quietness::normal);
    PenList pens;
    for (int pen = 1; pen <= PenList::kCapacity; ++pen)
        pens.add(static_cast<float>(pen) + 0.5f);

    const FoundFile file = check_rewritable(file_system, "/DATA.BIN");
    rewrite_in_place(file_system, file, "/DATA.BIN", pens, {CipherFormat::binary}, progress, streams,
                     no_interruption(), 0, {.zone = kZone, .stretch = kZone / 2});

    // One draw per zone written, each an eighth of the way further.
    std::vector<int> expected;
    for (std::size_t zone = 1; zone <= kZones; ++zone)
        expected.push_back(static_cast<int>(100 * zone / kZones));
    EXPECT_EQ(percentages_drawn(streams.error), expected) << streams.error;
}

} // namespace
} // namespace vrlx
