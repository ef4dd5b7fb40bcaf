// The handlers are installed without SA_RESTART, so a blocking read (a pen being typed, a
// pipe that stays silent) returns with EINTR and the run gets to look at the flag.
#include "core/platform/posix/posix_interruption.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vrlx {

namespace {

constexpr std::array kNotedSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// A closed pipe and a file-size limit then show as failed writes, which are cleaned up after.
constexpr std::array kIgnoredSignals{SIGPIPE, SIGXFSZ};

// Lock-free atomics, so that a handler may set them and any thread of the sweep read them.
std::atomic<bool> g_requested = false;
std::atomic<bool> g_terminated = false;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_request(int number)
{
    g_requested = true;
    if (number == SIGTERM)
        g_terminated = true;
}

class SignalledTermination final : public Interruption {
public:
    bool requested() override { return g_terminated; }
};

} // namespace

struct PosixInterruption::SavedActions {
    std::array<struct sigaction, kNotedSignals.size()> actions{};
    std::array<struct sigaction, 2> ignored{};
    SignalledTermination termination;
};

PosixInterruption::PosixInterruption() : m_saved(std::make_unique<SavedActions>())
{
    // A standard stream that started closed would hand its number to the first file opened,
    // and output meant for the terminal would go into that file.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
    }
    g_requested = false;
    g_terminated = false;
    struct sigaction note {};
    note.sa_handler = note_request;
    sigemptyset(&note.sa_mask);
    note.sa_flags = 0;
    for (std::size_t index = 0; index < kNotedSignals.size(); ++index)
        sigaction(kNotedSignals[index], &note, &m_saved->actions[index]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t index = 0; index < kIgnoredSignals.size(); ++index)
        sigaction(kIgnoredSignals[index], &ignore, &m_saved->ignored[index]);
}

PosixInterruption::~PosixInterruption()
{
    for (std::size_t index = 0; index < kNotedSignals.size(); ++index)
        sigaction(kNotedSignals[index], &m_saved->actions[index], nullptr);
    for (std::size_t index = 0; index < kIgnoredSignals.size(); ++index)
        sigaction(kIgnoredSignals[index], &m_saved->ignored[index], nullptr);
}

bool PosixInterruption::requested()
{
    return g_requested;
}

Interruption& PosixInterruption::termination()
{
    return m_saved->termination;
}

} // namespace vrlx
