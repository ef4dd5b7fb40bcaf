// Streams through open and read, never pread.
#pragma once

#include "core/platform/stream_files.h"

namespace vrlx {

class PosixStreamFiles final : public StreamFiles {
public:
    OpenResult open_stream(const std::string& path) override;
    TransferResult read_next(int handle, std::span<std::uint8_t> buffer) override;
    void close_stream(int handle) override;
};

} // namespace vrlx
