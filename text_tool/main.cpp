// VRLXT on this host: the real file system, terminal and signal handling around the routine.
#include "core/files/output_guard.h"
#include "core/platform/platform.h"
#include "core/platform/posix/posix_file_system.h"
#include "core/platform/posix/posix_process.h"
#include "core/platform/posix/posix_processors.h"
#include "core/platform/posix/posix_terminal.h"
#include "engine/pass_engine.h"
#include "text_tool/text_tool.h"

int main(int argc, char** argv)
{
    vrlx::PosixProcess process;
    vrlx::PosixFileSystem host_files;
    vrlx::PosixTerminal terminal;
    vrlx::OutputGuard file_system(host_files, terminal);
    // Every user of the machine may read the command line for the whole run; the pens
    // leave it before the run begins, the mode word and the file name stay.
    constexpr int kShownWords = 2;
    vrlx::Platform platform{vrlx::take_arguments_hiding_words_after(argc, argv, kShownWords), file_system, terminal,
                            process.termination()};
    // The sweep spreads over threads here only: tests run it on fakes that are not thread-safe.
    return vrlx::run_text_tool(platform, vrlx::threaded_sweep_sizes(vrlx::usable_processor_count()));
}
