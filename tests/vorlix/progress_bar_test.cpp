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

// One column is left free, so that the cursor never wraps to the next line.
TEST(ProgressBar, FitsTheTerminalShorteningTheNameInTheMiddle)
{
    const std::string long_name = "a-very-long-file-name-from-an-old-archive-of-letters-part-2.vrx";
    const struct {
        std::string label;
        int columns;
        ProgressUnit unit;
        const char* line;
    } cases[] = {
        {long_name, 80, ProgressUnit::bytes,
         "a-very-long-file-nam...of-letters-part-2.vrx  25% 1.0 MiB of 4.0 MiB  0:03 left"},
        {long_name, 60, ProgressUnit::bytes, "a-very-long-file-nam...f-letters-part-2.vrx  25%  0:03 left"},
        {long_name, 40, ProgressUnit::bytes, "a-very-lon...part-2.vrx  25%  0:03 left"},
        {"brief.vrx", 30, ProgressUnit::bytes, "brief.vrx  25%  0:03 left"},
        // Characters are counted, not bytes.
        {"Briefe-an-Müller-und-Söhne-aus-Köln.vrx", 50, ProgressUnit::bytes,
         "Briefe-an-Mülle...ne-aus-Köln.vrx  25%  0:03 left"},
        // A search counts key streams; its steps mean nothing to the person watching.
        {"searching SAMPLE.VRX", 80, ProgressUnit::key_streams,
         "searching SAMPLE.VRX  25% 1.0M of 4.0M key streams  0:03 left"},
        {"searching SAMPLE.VRX", 120, ProgressUnit::key_streams,
         "searching SAMPLE.VRX [#####...............]  25% 1.0M of 4.0M key streams  1.0M/s  0:03 left"},
        {"searching SAMPLE.VRX for two pens", 80, ProgressUnit::share,
         "searching SAMPLE.VRX for two pens [#####...............]  25%  0:03 left"},
        // A control character in a name would move the cursor.
        {"new\nline\x1b[2J.vrx", 80, ProgressUnit::bytes,
         "new?line?[2J.vrx [#####...............]  25% 1.0 MiB of 4.0 MiB  0:03 left"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.line);
        testing::FakeStreams streams;
        streams.error_terminal = true;
        streams.error_width = sample.columns;
        testing::FakeClock clock;
        ProgressBar progress(streams, clock, Quietness::normal);
        const std::uint64_t total = sample.unit == ProgressUnit::bytes ? 4 << 20 : 4'000'000;
        progress.start(sample.label, total, sample.unit);
        clock.time += 1s;
        progress.advance(sample.unit == ProgressUnit::bytes ? 1 << 20 : 1'000'000);
        EXPECT_EQ(streams.error, "\r\x1b[K" + std::string(sample.line));
    }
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
