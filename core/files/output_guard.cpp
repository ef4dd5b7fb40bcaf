// The refusal of the file standard output writes into.
#include "core/files/output_guard.h"

#include "core/platform/terminal.h"

namespace vrlx {

OutputGuard::OutputGuard(FileSystem& host, Terminal& terminal)
    : ForwardingFileSystem(host)
    , m_terminal(terminal)
    , m_output(terminal.output_file())
{
}

OpenResult OutputGuard::open(const std::string& path, OpenOptions options)
{
    const OpenResult opened = host().open(path, options);
    if (opened.error != FileError::none || !m_output)
        return opened;
    const FileStatus status = host().status(opened.handle);
    if (status.error != FileError::none)
        return opened;
    if (FileIdentity{status.device, status.inode} != *m_output) {
        // The run's first open is the check of its data file, the one file it rewrites.
        m_terminal.release_output();
        return opened;
    }
    host().close(opened.handle);
    m_terminal.divert_output_to_error();
    m_terminal.release_output();
    return {.handle = -1, .error = FileError::standard_output};
}

} // namespace vrlx
