// A run is not stopped by the keyboard's signals, a hang-up or a closed pipe, a termination
// request is noted for the engine, the previous handling returns at its end, and the pens
// leave the process's own arguments.
#include "core/platform/posix/posix_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace vrlx {
namespace {

// The signal tests raise real signals in the test process while a PosixProcess lives in an inner
// block, then look at the handling once its destructor has run. The argument tests pass hand-made
// argv arrays to free functions and need no such object. This counter is the state shared with the
// handler, so it has the type that a signal handler may write.
volatile std::sig_atomic_t g_interrupts = 0;

void count_interrupt(int)
{
    g_interrupts = g_interrupts + 1;
}

TEST(PosixProcess, IgnoresStoppingSignalsAndRestoresTheirHandling)
{
    // A counting handler goes in first, so that an ignored SIGINT (count stays 0) can be told from
    // one handled as before.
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
        // With the read end closed, writing raises SIGPIPE, which by default ends the process.
        // Ignored, it lets write return -1 with EPIPE.
        close(ends[0]);
        errno = 0;
        EXPECT_EQ(write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        close(ends[1]);
        EXPECT_EQ(g_interrupts, 0);
    }
    // The block has ended, so the counting handler must be back and the count goes from 0 to 1.
    raise(SIGINT);
    EXPECT_EQ(g_interrupts, 1);
    sigaction(SIGINT, &original, nullptr);
}

TEST(PosixProcess, NotesATerminationRequestInsteadOfEnding)
{
    struct sigaction before {};
    // A null new action changes nothing and only reads the current one.
    sigaction(SIGTERM, nullptr, &before);
    {
        PosixProcess process;
        EXPECT_FALSE(process.termination().requested());
        // By default SIGTERM would end the test program here, so reaching the next line is already
        // part of the result.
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
    // The count decides, not the null at the end: with 1, the words still in argv are not read.
    EXPECT_TRUE(arguments_after_program_name(1, argv).empty());
}

TEST(PosixProcess, HidesTheWordsAfterTheShownOnesOnlyAfterCopyingThem)
{
    // Shown words are counted by blanks, not by arguments. "  data.bin 12" with one shown word
    // keeps data.bin and hides the 12 within the same argument, and empty arguments use up no
    // count. Each hidden character becomes one star, so lengths and blanks stay.
    const struct {
        std::vector<std::string> arguments; // after the program name
        int shown_words;
        std::vector<std::string> left; // in argv afterwards
    } cases[] = {
        {{"data.bin", "12.5", "&H10"}, 1, {"data.bin", "****", "****"}},
        {{"E", "note.txt", "3", "-4"}, 2, {"E", "note.txt", "*", "**"}},
        {{"  data.bin 12", " 7 "}, 1, {"  data.bin **", " * "}},
        {{"", "data.bin", "", "5"}, 1, {"", "data.bin", "", "*"}},
        {{"data.bin"}, 1, {"data.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> storage{"VRLX"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of storage, which must not grow or be reassigned from
        // here on.
        for (auto& word : storage)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        const auto taken =
            take_arguments_hiding_words_after(static_cast<int>(storage.size()), argv.data(), c.shown_words);

        EXPECT_EQ(taken, c.arguments);
        std::vector<std::string> left(argv.begin() + 1, argv.end() - 1);
        EXPECT_EQ(left, c.left);
        EXPECT_STREQ(argv[0], "VRLX");
    }
}

} // namespace
} // namespace vrlx
