// The noted signals interrupt what they meet, so a blocking read (a pen being typed, a pipe
// that stays silent) returns with EINTR and the run gets to look at the note.
#include "core/platform/posix/posix_interruption.h"

#include <array>

#include <signal.h>

namespace vrlx {

namespace {

// A closed pipe and a file-size limit then show as failed writes, which are cleaned up after.
constexpr std::array<SignalRule, 6> kStoppingSignals{{
    {SIGINT, SignalAction::note},
    {SIGTERM, SignalAction::note},
    {SIGHUP, SignalAction::note},
    {SIGQUIT, SignalAction::note},
    {SIGPIPE, SignalAction::ignore},
    {SIGXFSZ, SignalAction::ignore},
}};

} // namespace

PosixInterruption::PosixInterruption() : m_signals(kStoppingSignals)
{
}

PosixInterruption::~PosixInterruption() = default;

bool PosixInterruption::requested()
{
    return m_signals.requested();
}

Interruption& PosixInterruption::termination()
{
    return m_signals.termination();
}

} // namespace vrlx
