// The legacy tools' part of a run (from the binary open to the end of the progress line) over
// a file system of the test's choosing, as the terminal receives it.
#pragma once

#include "tests/engine/engine_run.h"

#include <cstdint>
#include <string>

namespace vrlx::testing {

struct LegacyRun {
    int status = -1;
    std::string output; // redirected, as the terminal received it
};

// A failure ends the run as the tools end it, with the report under the module name TEST.
LegacyRun run_legacy(FileSystem& file_system, const EngineCommand& command,
                     Interruption& interruption = no_interruption());

// The output of a run over `length` bytes that ends normally.
std::string normal_output(const EngineCommand& command, std::uint64_t length);

} // namespace vrlx::testing
