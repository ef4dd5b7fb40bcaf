// The one place where a file error becomes a failure number: what a refusal means depends on
// the operation that met it (a missing entry is "File not found" to open_input but "Path not
// found" while walking the directories).
#pragma once

#include "core/failures/run_time_failure.h"
#include "core/platform/file_system.h"

namespace vrlx {

enum class FileOperation { find_directory, open_input, open_binary, transfer };

int failure_for_error(FileError error, FileOperation operation) noexcept;

} // namespace vrlx
