// VRLX on this host: the real file system, terminal and signal handling around the routine.
#include "binary_tool/binary_tool.h"
#include "core/platform/platform.h"
#include "core/platform/posix/posix_file_system.h"
#include "core/platform/posix/posix_process.h"
#include "core/platform/posix/posix_terminal.h"

int main(int argc, char** argv)
{
    vrlx::PosixProcess process;
    vrlx::PosixFileSystem file_system;
    vrlx::PosixTerminal terminal;
    vrlx::Platform platform{vrlx::arguments_after_program_name(argc, argv), file_system, terminal,
                            process.termination()};
    return vrlx::run_binary_tool(platform);
}
