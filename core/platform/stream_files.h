// Files read front to back, once, as a pipe, a FIFO, a terminal or an inherited descriptor
// must be read: no positions, so `<(command)`, /dev/stdin and /dev/fd/N work as well as a
// regular file. The POSIX implementation lives in platform/posix; tests use an in-memory fake.
#pragma once

#include "core/platform/file_system.h"

#include <cstdint>
#include <span>
#include <string>

namespace vrlx {

class StreamFiles {
public:
    virtual ~StreamFiles() = default;

    // Read-only and blocking: opening a FIFO waits for its writer. A signal meanwhile gives
    // FileError::interrupted.
    virtual OpenResult open_stream(const std::string& path) = 0;
    // The next bytes of the handle, or of a descriptor the program was started with: `count`
    // 0 at the end, FileError::interrupted when a signal came first.
    virtual TransferResult read_next(int handle, std::span<std::uint8_t> buffer) = 0;
    // Only for a handle open_stream gave.
    virtual void close_stream(int handle) = 0;
};

} // namespace vrlx
