// A run is not stopped by the keyboard's signals, a hang-up or a closed pipe, a termination
// request is noted for the engine, and the previous handling returns at its end.
#include "core/platform/posix/posix_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace vrlx {
namespace {

volatile std::sig_atomic_t g_interrupts = 0;

void count_interrupt(int)
{
    g_interrupts = g_interrupts + 1;
}

TEST(PosixProcess, IgnoresStoppingSignalsAndRestoresTheirHandling)
{
    struct sigaction counting {};
    counting.sa_handler = count_interrupt;
    sigemptyset(&counting.sa_mask);
    struct sigaction original {};
    sigaction(SIGINT, &counting, &original);
    {
        const PosixProcess process;
        for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGXFSZ})
            raise(signal);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        errno = 0;
        EXPECT_EQ(write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        close(ends[1]);
        EXPECT_EQ(g_interrupts, 0);
    }
    raise(SIGINT);
    EXPECT_EQ(g_interrupts, 1);
    sigaction(SIGINT, &original, nullptr);
}

TEST(PosixProcess, NotesATerminationRequestInsteadOfEnding)
{
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        PosixProcess process;
        EXPECT_FALSE(process.termination().requested());
        raise(SIGTERM);
        EXPECT_TRUE(process.termination().requested());
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(PosixProcess, GivesTheArgumentsAfterTheProgramName)
{
    const char* argv[] = {"VRLX", "file.txt", "a b", nullptr};
    EXPECT_EQ(arguments_after_program_name(3, argv), (std::vector<std::string>{"file.txt", "a b"}));
    EXPECT_TRUE(arguments_after_program_name(1, argv).empty());
}

} // namespace
} // namespace vrlx
