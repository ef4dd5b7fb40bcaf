// A signal while a FIFO waits for its reader is a stop only when it asked for one.
#include "vorlix/direct_output.h"

#include "core/platform/interruption.h"
#include "core/platform/output_files.h"
#include "vorlix/vorlix_failure.h"

namespace vrlx {

DirectOutput::DirectOutput(OutputFiles& files, std::string path, Interruption& interruption)
    : m_files(files)
    , m_path(std::move(path))
{
    auto opened = m_files.open_existing_for_writing(m_path);
    while (opened.error == FileError::interrupted && !interruption.requested())
        opened = m_files.open_existing_for_writing(m_path);
    if (opened.error == FileError::interrupted)
        throw VorlixFailure(kFailureInterrupted, m_path, "interrupted");
    if (opened.error != FileError::none)
        throw file_failure(m_path, opened.error, FileOperation::open_binary, "cannot write");
    m_handle = opened.handle;
}

DirectOutput::~DirectOutput()
{
    if (m_handle >= 0)
        m_files.close(m_handle);
}

void DirectOutput::write(std::span<const std::uint8_t> bytes)
{
    if (const auto error = m_files.write_all(m_handle, bytes); error != FileError::none)
        throw file_failure(m_path, error, FileOperation::transfer, "cannot write");
}

void DirectOutput::finish()
{
    const auto closed = m_files.close(m_handle);
    m_handle = -1;
    if (closed != FileError::none)
        throw file_failure(m_path, closed, FileOperation::transfer, "cannot write");
}

} // namespace vrlx
