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
    // What the sweep records and moves at a time; 0 for the engine's own sizes. Tests choose
    // small ones, so that a small file has several zones.
    std::size_t zone_size = 0;
    std::size_t stretch_size = 0;
    // Whether the sweep may spread its work over threads; the fakes tests run on are not
    // thread-safe, and a run on one thread is the same every time.
    bool threaded_sweep = false;
};

} // namespace vrlx
