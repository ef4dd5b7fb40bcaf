// Reading and writing a whole range through the host's calls, which may transfer less than
// asked or be interrupted: the one loop for the data file and the files beside it.
#pragma once

#include "core/platform/file_system.h"

#include <cstdint>
#include <span>
#include <string>

namespace vrlx {

// Bytes past the end of the file are delivered as zero bytes; the count is of those read.
TransferResult read_fully(FileSystem& file_system, int handle, std::int64_t offset, std::span<std::uint8_t> buffer);
// A write that makes no progress is a full disk.
FileError write_fully(FileSystem& file_system, int handle, std::int64_t offset, std::span<const std::uint8_t> bytes);
// Opens again after an interruption.
OpenResult open_fully(FileSystem& file_system, const std::string& path, OpenOptions options);
// Locks again after an interruption.
FileError lock_fully(FileSystem& file_system, int handle);
enum class SyncScope { everything, data };
// Synchronises again after an interruption.
FileError synchronise_fully(FileSystem& file_system, int handle, SyncScope scope = SyncScope::everything) noexcept;

} // namespace vrlx
