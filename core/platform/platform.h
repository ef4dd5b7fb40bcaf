// What a tool's main routine is given of its host: its arguments, files, terminal and
// requests to end. main() builds the real one; tests build one over fakes.
#pragma once

#include "core/platform/interruption.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vrlx {

class FileSystem;
class Terminal;

struct Platform {
    std::vector<std::string> arguments; // after the program name
    FileSystem& file_system;
    Terminal& terminal;
    Interruption& interruption = no_interruption();
};

} // namespace vrlx
