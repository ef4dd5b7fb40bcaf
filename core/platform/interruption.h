// Whether the person running the program asked it to stop (an interrupt, hang-up or
// termination signal on POSIX). Work checks it between steps and stops cleanly, so that
// nothing half written is left behind.
#pragma once

namespace vrlx {

class Interruption {
public:
    virtual ~Interruption() = default;

    virtual bool requested() = 0;
};

// For a host, or a test, where nothing asks a run to stop.
class NoInterruption final : public Interruption {
public:
    bool requested() override { return false; }
};

inline Interruption& no_interruption()
{
    static NoInterruption none;
    return none;
}

} // namespace vrlx
