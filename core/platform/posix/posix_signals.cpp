// The handlers only set lock-free atomics, so that a handler may set them and any thread of
// the sweep read them.
#include "core/platform/posix/posix_signals.h"

#include <atomic>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vrlx {

namespace {

std::atomic<bool> g_requested = false;
std::atomic<bool> g_terminated = false;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_signal(int number)
{
    g_requested = true;
    if (number == SIGTERM)
        g_terminated = true;
}

class SignalledTermination final : public Interruption {
public:
    bool requested() override { return g_terminated; }
};

struct sigaction action_for(SignalAction action)
{
    struct sigaction handling {};
    handling.sa_handler = action == SignalAction::ignore ? SIG_IGN : note_signal;
    handling.sa_flags = action == SignalAction::note_and_restart ? SA_RESTART : 0;
    sigemptyset(&handling.sa_mask);
    return handling;
}

} // namespace

struct PosixSignals::SavedActions {
    std::vector<SignalRule> rules;
    std::vector<struct sigaction> previous;
    SignalledTermination termination;
};

PosixSignals::PosixSignals(std::span<const SignalRule> rules) : m_saved(std::make_unique<SavedActions>())
{
    // Open always takes the lowest free number, so filling 0, 1 and 2 in order puts
    // /dev/null exactly where a stream is missing.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
    }
    g_requested = false;
    g_terminated = false;
    m_saved->rules.assign(rules.begin(), rules.end());
    m_saved->previous.resize(rules.size());
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const struct sigaction handling = action_for(rules[index].action);
        sigaction(rules[index].signal, &handling, &m_saved->previous[index]);
    }
}

PosixSignals::~PosixSignals()
{
    for (std::size_t index = m_saved->rules.size(); index-- > 0;)
        sigaction(m_saved->rules[index].signal, &m_saved->previous[index], nullptr);
}

bool PosixSignals::requested()
{
    return g_requested;
}

Interruption& PosixSignals::termination()
{
    return m_saved->termination;
}

} // namespace vrlx
