// What run_vorlix is given of its host: the arguments and every service it touches. main()
// builds the real one; tests build one over fakes.
#pragma once

#include "core/platform/interruption.h"
#include "engine/pass_engine.h"

#include <string>
#include <vector>

namespace vrlx {

class Clock;
class FileSystem;
class OutputFiles;
class PenPrompt;
class StandardStreams;
class StreamFiles;

struct VorlixPlatform {
    std::vector<std::string> arguments; // after the program name
    FileSystem& file_system;
    OutputFiles& output_files;
    StandardStreams& streams;
    StreamFiles& stream_files; // pen files and descriptors, read front to back
    PenPrompt& prompt;
    Interruption& interruption; // any of the signals that ask vorlix to stop
    // SIGTERM alone: it stops an in-place rewrite where the same command finishes it, while
    // the others let the file in hand be finished first.
    Interruption& termination = no_interruption();
    Clock& clock;
    unsigned worker_count = 1; // processors of the CPU set: threads for the search and a sweep
    // The sweep of an in-place rewrite: threaded_sweep_sizes(worker_count) in main(), one
    // thread over the fakes of the tests.
    SweepSizes sweep_sizes = {};
};

} // namespace vrlx
