// Reads fill the buffer, short reads of a pipe included, so that the caller's chunks stay
// whole until the end.
#include "vorlix/input_source.h"

#include "core/failures/run_time_failure.h"
#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/standard_streams.h"
#include "engine/journal.h"
#include "vorlix/vorlix_failure.h"

namespace vrlx {

InputSource::InputSource(const std::string& name, FileSystem& file_system, StandardStreams& streams,
                         Interruption& interruption, UnfinishedRun unfinished)
    : m_name(name == kStandardInputArgument ? "standard input" : name)
    , m_file_system(file_system)
    , m_streams(streams)
    , m_interruption(interruption)
{
    if (name == kStandardInputArgument) {
        // Redirected from a file, it may be one half rewritten in place like any other.
        if (const auto file = streams.input_file()) {
            take_shared_lock(file->handle);
            check_unfinished_run(file->path, file->handle, unfinished);
        }
        return;
    }
    const auto opened = file_system.open(name, {.access = FileAccess::read_only});
    if (opened.error != FileError::none)
        throw file_failure(name, opened.error, FileOperation::open_input);
    m_handle = opened.handle;
    const auto status = file_system.status(m_handle);
    FileError refusal = status.error;
    if (refusal == FileError::none && status.kind == FileKind::directory)
        refusal = FileError::is_a_directory;
    if (refusal != FileError::none) {
        file_system.close(m_handle);
        m_handle = -1;
        throw file_failure(name, refusal, FileOperation::open_input);
    }
    if (status.kind != FileKind::regular) {
        file_system.close(m_handle);
        m_handle = -1;
        throw VorlixFailure(kFailurePathFileAccess, name,
                            "not a regular file; give its contents on standard input as -");
    }
    m_size = status.size;
    try {
        take_shared_lock(m_handle);
        check_unfinished_run(name, m_handle, unfinished);
    } catch (const VorlixFailure&) {
        file_system.close(m_handle);
        m_handle = -1;
        throw;
    }
}

// The lock a rewrite in place takes exclusively, shared: while it is held no rewrite begins, and
// one under way refuses the reader, so that no read sees a file part one run's and part not.
// Where the file system keeps no locks, no rewrite takes one either, and none runs.
void InputSource::take_shared_lock(int handle)
{
    FileError error = FileError::interrupted;
    while (error == FileError::interrupted)
        error = m_file_system.lock_shared(handle);
    if (error == FileError::locked_elsewhere)
        throw VorlixFailure(kFailurePermissionDenied, m_name,
                            "is being rewritten in place by another run; read it once that run has ended");
    if (error != FileError::none && error != FileError::locks_unavailable)
        throw file_failure(m_name, error, FileOperation::open_input);
}

void InputSource::check_unfinished_run(const std::string& path, int handle, UnfinishedRun unfinished)
{
    // A file half rewritten in place would be read as half one run's, half the other's.
    std::optional<std::string> journal;
    try {
        journal = unfinished_run_of(m_file_system, path, handle);
    } catch (const RunTimeFailure& failure) {
        // The subject becomes m_name, so a failure on a redirected file speaks of "standard input"
        // and not of the path behind it.
        throw VorlixFailure(failure.number(), m_name, std::string(failure.message()));
    }
    // Set for either choice of `unfinished`, so that a caller who allows such a run can ask
    // has_unfinished_run() afterwards.
    m_unfinished_run = journal.has_value();
    if (journal && unfinished == UnfinishedRun::refused)
        throw VorlixFailure(kFailurePermissionDenied, m_name,
                            "has an unfinished in-place run, recorded in " + *journal +
                                "; finish it first with the same --in-place command and pens");
}

InputSource::~InputSource()
{
    if (m_handle >= 0)
        m_file_system.close(m_handle);
}

// Loops until the buffer is full or the input ends, so a count short of the buffer means the end.
// With a buffer of 4096 and a pipe that gives 1000 bytes and then 3096, one call returns 4096.
std::size_t InputSource::read(std::span<std::uint8_t> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        // Asked before each read. A read broken off by a signal comes back here through the
        // `continue` below, and ends the run if a stop was requested or is tried again if not.
        if (m_interruption.requested())
            throw VorlixFailure(kFailureInterrupted, m_name, "interrupted");
        const auto result = m_handle >= 0 ? m_file_system.read_at(m_handle, m_offset, buffer.subspan(done))
                                          : m_streams.read_input(buffer.subspan(done));
        if (result.error == FileError::interrupted)
            continue;
        if (result.error != FileError::none)
            throw file_failure(m_name, result.error, FileOperation::transfer, "cannot read");
        if (result.count == 0)
            break;
        done += static_cast<std::size_t>(result.count);
        m_offset += result.count;
    }
    return done;
}

} // namespace vrlx
