// The progress bar of a rewrite in place, which counts the bytes of the one sweep that does
// every pass, whatever the number of pens, and what the rewrite says beside it.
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
    rewrite_in_place(file_system, file, "/DATA.BIN", pens, {CipherFormat::binary}, progress, streams, no_interruption(),
                     {}, {.zone = kZone, .stretch = kZone / 2});

    // One draw per zone written, each an eighth of the way further.
    std::vector<int> expected;
    for (std::size_t zone = 1; zone <= kZones; ++zone)
        expected.push_back(static_cast<int>(100 * zone / kZones));
    EXPECT_EQ(percentages_drawn(streams.error), expected) << streams.error;
}

// What a rewrite says on standard error of a run it cannot make crash safe, and of a failure
// once the file is done, which is no failure of the run.
TEST(InPlaceNotes, TellOfARunWithoutAJournalAndOfAFailureAfterTheEnd)
{
    const std::string data = "/DATA.BIN";
    const auto original = testing::random_bytes<std::vector<std::uint8_t>>(3000, 6);
    const struct {
        void (*plan)(testing::FakeFileSystem& file_system);
        std::string told;
    } cases[] = {
        {[](testing::FakeFileSystem& file_system) { file_system.refuse_entries("/"); },
         "vorlix: /DATA.BIN: its directory takes no journal (not writable), so this run is not crash safe: stopped "
         "part way, the file is left part rewritten and nothing can finish it\n"},
        {[](testing::FakeFileSystem& file_system) {
             file_system.fail_call(testing::FakeOperation::synchronise_directory, 2, FileError::io);
         },
         "vorlix: /DATA.BIN: done, but removing its journal failed (Device I/O error); if the journal is still "
         "there, or comes back after a crash, the same command removes it without changing the file\n"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.told);
        testing::FakeFileSystem file_system;
        file_system.add_file(data, original);
        item.plan(file_system);
        testing::FakeStreams streams;
        SteppingClock clock;
        ProgressBar progress(streams, clock, Quietness::quiet);
        PenList pens;
        pens.add(1234.5f);

        const FoundFile file = check_rewritable(file_system, data);
        rewrite_in_place(file_system, file, data, pens, {CipherFormat::binary}, progress, streams, no_interruption(),
                         {}, {.zone = 1024, .stretch = 512});

        EXPECT_EQ(streams.error, item.told);
        EXPECT_NE(file_system.contents(data), original);
        EXPECT_FALSE(file_system.exists("/.DATA.BIN.vrlx-journal"));
    }
}

} // namespace
} // namespace vrlx
