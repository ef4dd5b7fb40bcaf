// The refusal of the file standard output writes into.
#include "core/files/output_guard.h"

#include "core/platform/terminal.h"

namespace vrlx {

OutputGuard::OutputGuard(FileSystem& host, Terminal& terminal)
    : m_host(host)
    , m_terminal(terminal)
    , m_output(terminal.output_file())
{
}

OpenResult OutputGuard::open(const std::string& path, OpenOptions options)
{
    const OpenResult opened = m_host.open(path, options);
    if (opened.error != FileError::none || !m_output)
        return opened;
    const FileStatus status = m_host.status(opened.handle);
    if (status.error != FileError::none || FileIdentity{status.device, status.inode} != *m_output)
        return opened;
    m_host.close(opened.handle);
    m_terminal.divert_output_to_error();
    return {.handle = -1, .error = FileError::standard_output};
}

} // namespace vrlx
