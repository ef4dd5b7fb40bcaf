// The one place where a host error code becomes a failure number: what a refusal means
// depends on the operation that met it (a missing entry is "File not found" to open_input but
// "Path not found" while walking the directories).
#pragma once

namespace vrlx {

enum class FileOperation { find_directory, open_input, open_binary, transfer };

// Failure numbers of the tools' own rules, raised without a host error behind them.
inline constexpr int kFailureIllegalFunctionCall = 5;
inline constexpr int kFailureBadFileNameOrNumber = 52;
inline constexpr int kFailureFileNotFound = 53;
inline constexpr int kFailureDiskFull = 61;
inline constexpr int kFailureBadRecordNumber = 63;
inline constexpr int kFailureBadFileName = 64;
inline constexpr int kFailureDeviceUnavailable = 68;
inline constexpr int kFailurePermissionDenied = 70;
inline constexpr int kFailurePathFileAccess = 75;
inline constexpr int kFailurePathNotFound = 76;

int failure_for_error(int error, FileOperation operation) noexcept;

} // namespace vrlx
