// Signal handling for the length of a run, and the arguments, taken and hidden.
#include "core/platform/posix/posix_process.h"

#include <array>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vrlx {

namespace {

// SIGXFSZ too: past a file-size limit a write then fails with EFBIG and is reported, instead
// of the run dying silently half way.
constexpr std::array kIgnoredSignals{SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGXFSZ};

volatile std::sig_atomic_t g_termination_requested = 0;

extern "C" void note_termination(int)
{
    g_termination_requested = 1;
}

class SignalledTermination final : public Interruption {
public:
    bool requested() override { return g_termination_requested != 0; }
};

} // namespace

struct PosixProcess::SavedActions {
    std::array<struct sigaction, kIgnoredSignals.size()> ignored{};
    struct sigaction termination {};
    SignalledTermination requests;
};

PosixProcess::PosixProcess() : m_saved(std::make_unique<SavedActions>())
{
    // A standard stream started closed would hand its number to the data file, and the
    // console would then write into the file being encrypted. Open always takes the lowest
    // free number, so filling 0, 1 and 2 in order puts /dev/null exactly there.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t index = 0; index < kIgnoredSignals.size(); ++index)
        sigaction(kIgnoredSignals[index], &ignore, &m_saved->ignored[index]);

    g_termination_requested = 0;
    // Restarted, so that the request never shows as an interrupted write to the terminal.
    struct sigaction note {};
    note.sa_handler = note_termination;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    sigaction(SIGTERM, &note, &m_saved->termination);
}

PosixProcess::~PosixProcess()
{
    sigaction(SIGTERM, &m_saved->termination, nullptr);
    for (std::size_t index = 0; index < kIgnoredSignals.size(); ++index)
        sigaction(kIgnoredSignals[index], &m_saved->ignored[index], nullptr);
}

Interruption& PosixProcess::termination()
{
    return m_saved->requests;
}

std::vector<std::string> arguments_after_program_name(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc && argv[index] != nullptr; ++index)
        arguments.emplace_back(argv[index]);
    return arguments;
}

std::vector<std::string> take_arguments_hiding_words_after(int argc, char** argv, int shown_words)
{
    auto arguments = arguments_after_program_name(argc, argv);
    int words = 0;
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        bool in_word = false; // a blank joins one argument to the next
        for (char* byte = argv[index]; *byte != '\0'; ++byte) {
            if (*byte == ' ') {
                in_word = false;
                continue;
            }
            if (!in_word) {
                in_word = true;
                ++words;
            }
            if (words > shown_words)
                *byte = '*';
        }
    }
    return arguments;
}

} // namespace vrlx
