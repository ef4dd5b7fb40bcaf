// SIGINT, SIGTERM and SIGHUP noted instead of ending the run, while one of these exists, so
// that the run can stop between steps and clean up; SIGPIPE and SIGXFSZ ignored, so a
// closed output or a file-size limit shows as a failed write.
#pragma once

#include "core/platform/interruption.h"
#include "core/platform/posix/posix_signals.h"

namespace vrlx {

class PosixInterruption final : public Interruption {
public:
    PosixInterruption();
    ~PosixInterruption() override;
    PosixInterruption(const PosixInterruption&) = delete;
    PosixInterruption& operator=(const PosixInterruption&) = delete;

    bool requested() override;
    // Requested once SIGTERM in particular has arrived: the one signal that stops an in-place
    // rewrite at its next durable boundary.
    Interruption& termination();

private:
    PosixSignals m_signals;
};

} // namespace vrlx
