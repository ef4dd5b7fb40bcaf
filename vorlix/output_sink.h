// Where the result of a run goes, written front to back: standard output or a new file.
#pragma once

#include <cstdint>
#include <span>

namespace vrlx {

class OutputSink {
public:
    virtual ~OutputSink() = default;

    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // After the last write: only now may the result become visible as complete.
    virtual void finish() = 0;
};

} // namespace vrlx
