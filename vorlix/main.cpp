// vorlix on this host: the real file system, streams, terminal and signals around the routine.
#include "core/platform/clock.h"
#include "core/platform/posix/posix_file_system.h"
#include "core/platform/posix/posix_interruption.h"
#include "core/platform/posix/posix_output_files.h"
#include "core/platform/posix/posix_pen_prompt.h"
#include "core/platform/posix/posix_process.h"
#include "core/platform/posix/posix_processors.h"
#include "core/platform/posix/posix_standard_streams.h"
#include "core/platform/posix/posix_stream_files.h"
#include "vorlix/vorlix.h"
#include "vorlix/vorlix_platform.h"

int main(int argc, char** argv)
{
    vrlx::PosixInterruption interruption;
    vrlx::PosixFileSystem file_system;
    vrlx::PosixOutputFiles output_files;
    vrlx::PosixStandardStreams streams;
    vrlx::PosixStreamFiles stream_files;
    vrlx::PosixPenPrompt prompt;
    vrlx::SteadyClock clock;
    const unsigned processors = vrlx::usable_processor_count();
    vrlx::VorlixPlatform platform{
        .arguments = vrlx::arguments_after_program_name(argc, argv),
        .file_system = file_system,
        .output_files = output_files,
        .streams = streams,
        .stream_files = stream_files,
        .prompt = prompt,
        .interruption = interruption,
        .termination = interruption.termination(),
        .clock = clock,
        .worker_count = processors,
        .sweep_sizes = vrlx::threaded_sweep_sizes(processors),
    };
    return vrlx::run_vorlix(platform);
}
