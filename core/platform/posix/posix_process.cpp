// Signal handling for the length of a run, and the arguments, taken and hidden.
#include "core/platform/posix/posix_process.h"

#include <array>

#include <signal.h>

namespace vrlx {

namespace {

// SIGXFSZ too: past a file-size limit a write then fails with EFBIG and is reported, instead
// of the run dying silently half way. SIGTERM restarts what it interrupts.
constexpr std::array<SignalRule, 6> kRunSignals{{
    {SIGINT, SignalAction::ignore},
    {SIGQUIT, SignalAction::ignore},
    {SIGHUP, SignalAction::ignore},
    {SIGPIPE, SignalAction::ignore},
    {SIGXFSZ, SignalAction::ignore},
    {SIGTERM, SignalAction::note_and_restart},
}};

} // namespace

PosixProcess::PosixProcess() : m_signals(kRunSignals)
{
}

PosixProcess::~PosixProcess() = default;

Interruption& PosixProcess::termination()
{
    return m_signals.termination();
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
