// Each signal that asks vorlix to stop is noted instead of ending it, SIGTERM also as a
// termination, a closed pipe shows as a failed write, and the previous handling returns.
#include "core/platform/posix/posix_interruption.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace vrlx {
namespace {

TEST(PosixInterruption, NotesEachStoppingSignalAndSigtermAlsoAsTermination)
{
    const struct {
        int signal;
        bool termination;
    } cases[] = {{SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGTERM, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "signal " << c.signal);
        struct sigaction before {};
        sigaction(c.signal, nullptr, &before);
        {
            PosixInterruption interruption;
            EXPECT_FALSE(interruption.requested());
            EXPECT_FALSE(interruption.termination().requested());
            raise(c.signal);
            EXPECT_TRUE(interruption.requested());
            EXPECT_EQ(interruption.termination().requested(), c.termination);
        }
        struct sigaction after {};
        sigaction(c.signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST(PosixInterruption, ClosedPipeIsAFailedWrite)
{
    const PosixInterruption interruption;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

} // namespace
} // namespace vrlx
