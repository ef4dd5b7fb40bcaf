// What the signals that would stop a run do while it lasts, given as a table by each of the
// two classes that start a run (PosixProcess, PosixInterruption), and the notes a handled
// signal leaves.
#pragma once

#include "core/platform/interruption.h"

#include <memory>
#include <span>

namespace vrlx {

enum class SignalAction {
    ignore,
    // Noted; a blocking call it interrupts returns with EINTR, so the run gets to look.
    note,
    // Noted; a blocking call it interrupts goes on, so the note never shows as a failed
    // write to the terminal.
    note_and_restart,
};

struct SignalRule {
    int signal;
    SignalAction action;
};

// While one exists, each signal of its table is handled as the table says, after a standard
// stream that started closed has been opened on /dev/null, so that no file of the run can
// take its number. The previous handling comes back when it goes. One exists at a time.
class PosixSignals final : public Interruption {
public:
    explicit PosixSignals(std::span<const SignalRule> rules);
    ~PosixSignals() override;
    PosixSignals(const PosixSignals&) = delete;
    PosixSignals& operator=(const PosixSignals&) = delete;

    // Once any noted signal has arrived.
    bool requested() override;
    // Requested once SIGTERM in particular has arrived.
    Interruption& termination();

private:
    struct SavedActions;
    std::unique_ptr<SavedActions> m_saved;
};

} // namespace vrlx
