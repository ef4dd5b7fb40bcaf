// Each signal that asks vorlix to stop is noted instead of ending it, SIGTERM also as a
// termination; a closed pipe and a file-size limit are ignored (they show as failed
// writes); the previous handling returns.
#include "core/platform/posix/posix_interruption.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace vrlx {
namespace {

TEST(PosixInterruption, NotesStoppingSignalsAndIgnoresThePipeAndFileSizeOnes)
{
    const struct {
        int signal;
        bool requested;
        bool termination;
    } cases[] = {
        {SIGINT, true, false}, {SIGHUP, true, false},   {SIGQUIT, true, false},
        {SIGTERM, true, true}, {SIGPIPE, false, false}, {SIGXFSZ, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "signal " << c.signal);
        struct sigaction before {};
        sigaction(c.signal, nullptr, &before);
        {
            PosixInterruption interruption;
            EXPECT_FALSE(interruption.requested());
            raise(c.signal);
            EXPECT_EQ(interruption.requested(), c.requested);
            EXPECT_EQ(interruption.termination().requested(), c.termination);
        }
        struct sigaction after {};
        sigaction(c.signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

} // namespace
} // namespace vrlx
