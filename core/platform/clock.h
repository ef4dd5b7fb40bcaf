// A monotonic clock behind an interface, so that progress and search times can be tested.
#pragma once

#include <chrono>

namespace vrlx {

class Clock {
public:
    virtual ~Clock() = default;

    virtual std::chrono::steady_clock::time_point now() = 0;
};

class SteadyClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

} // namespace vrlx
