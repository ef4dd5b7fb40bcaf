// The progress line: only on a terminal, only for work that takes more than a moment, and
// gone when the work is done.
#include "vorlix/progress_bar.h"

#include "tests/vorlix/fake_host.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

using namespace std::chrono_literals;

TEST(ProgressBar, AppearsAfterAMomentAndIsWipedAtTheEnd)
{
    testing::FakeStreams streams;
    streams.error_terminal = true;
    testing::FakeClock clock;
    {
        ProgressBar progress(streams, clock, Quietness::normal);
        progress.start("big.bin", 4 << 20);
        clock.time += 100ms;
        progress.advance(1 << 20);
        EXPECT_EQ(streams.error, "") << "quick work shows nothing";
        clock.time += 900ms;
        progress.advance(1 << 20);
        EXPECT_EQ(streams.error,
                  "\r\x1b[Kbig.bin [##########..........]  50% 2.0 MiB of 4.0 MiB  2.0 MiB/s  0:01 left");
    }
    EXPECT_TRUE(streams.error.ends_with("\r\x1b[K"));
}

TEST(ProgressBar, StaysSilentWhenQuietOrNotOnATerminal)
{
    for (const bool terminal : {false, true}) {
        testing::FakeStreams streams;
        streams.error_terminal = terminal;
        testing::FakeClock clock;
        ProgressBar progress(streams, clock, terminal ? Quietness::quiet : Quietness::normal);
        progress.start("big.bin", std::nullopt);
        clock.time += 5s;
        progress.advance(1 << 20);
        progress.finish();
        EXPECT_EQ(streams.error, "");
    }
}

} // namespace
} // namespace vrlx
