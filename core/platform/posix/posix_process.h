// The start and end of a run on a POSIX host: the signals that would stop a run half way are
// ignored while it lasts, a termination request is noted for the engine, and the arguments
// come as the tools expect them.
#pragma once

#include "core/platform/interruption.h"
#include "core/platform/posix/posix_signals.h"

#include <string>
#include <vector>

namespace vrlx {

// While one exists, SIGINT, SIGQUIT and SIGHUP do not stop the run (a file left half
// rewritten is lost data) and SIGPIPE is ignored, so a closed standard output shows as a
// failed write instead of ending the run. SIGTERM does not stop the run either: it is noted,
// and termination() tells the engine, which stops where the run can be finished later. The
// previous handling comes back when it goes. A standard stream that started closed is
// opened on /dev/null, so no file of the run can take its number.
class PosixProcess {
public:
    PosixProcess();
    ~PosixProcess();
    PosixProcess(const PosixProcess&) = delete;
    PosixProcess& operator=(const PosixProcess&) = delete;

    // Requested once SIGTERM has arrived.
    Interruption& termination();

private:
    PosixSignals m_signals;
};

// The arguments after the program name.
std::vector<std::string> arguments_after_program_name(int argc, const char* const* argv);

// The arguments after the program name, copied before every byte of the words after the
// first `shown_words` is overwritten with "*" in argv itself, which is what the process list
// (ps, /proc/PID/cmdline) shows every user of the machine. Words are cut at blanks over the
// arguments joined by one blank, as the command tail is; lengths stay, so the list keeps
// its shape.
std::vector<std::string> take_arguments_hiding_words_after(int argc, char** argv, int shown_words);

} // namespace vrlx
