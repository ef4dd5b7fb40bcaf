// The text tool's one trap: a RunTimeFailure raised by the service it is armed around is
// recorded instead of ending the run.
#pragma once

#include <cstdint>
#include <functional>

namespace vrlx {

class FailureTrap {
public:
    // Runs `service` with the trap armed. True when it raised a RunTimeFailure, whose number
    // is then recorded; the service has stopped at once (a failed open leaves no file open).
    // Anything raised after it returns, in the handler included, is not caught.
    bool catches(const std::function<void()>& service);

    // The recorded number, the same on every request; 0 before anything was caught.
    std::int16_t failure_number() const { return m_failure_number; }

private:
    std::int16_t m_failure_number = 0;
};

} // namespace vrlx
