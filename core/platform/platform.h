// What a tool's main routine is given of its host: its arguments, files and terminal. main()
// builds the real one; tests build one over fakes.
#pragma once

#include <string>
#include <vector>

namespace vrlx {

class FileSystem;
class Terminal;

struct Platform {
    std::vector<std::string> arguments; // after the program name
    FileSystem& file_system;
    Terminal& terminal;
};

} // namespace vrlx
