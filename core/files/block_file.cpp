// The data file over the host's FileSystem.
#include "core/files/block_file.h"

#include "core/failures/run_time_failure.h"
#include "core/files/file_name.h"
#include "core/files/full_transfer.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vrlx {

namespace {

// Keeps a map from file numbers to open host handles, and turns host errors into RunTimeFailure
// naming the caller's site. An open checks that the number is free, opens on the host, and lets
// admit enter the handle in the map; opens for binary access then take the lock. A write marks its
// file as written, and that mark decides whether closing synchronises first. A full disk closes
// the file at once, or queues its number while a Sharing lives.
constexpr int kHighestFileNumber = 255;

// The refusals after which open_binary tries a narrower access.
bool is_refusal(FileError error)
{
    return error == FileError::access_denied || error == FileError::not_permitted ||
           error == FileError::read_only_file_system;
}

// Position 1 is offset 0 and position 513 is offset 512; zero or a negative position raises 63
// before any transfer starts.
std::int64_t offset_of(std::int64_t position, const CallSite& site)
{
    if (position < 1)
        throw RunTimeFailure(kFailureBadRecordNumber, site);
    return position - 1;
}

} // namespace

// Storage failures met here are lost, since a destructor must not throw; a caller that needs to
// hear of them calls close_all first.
BlockFile::~BlockFile()
{
    close_all_quietly();
}

// A number out of range and one already in use both raise 52. The opens call this before they
// touch the host, so a refused number leaves no handle to close.
void BlockFile::require_free(int number, const CallSite& site) const
{
    if (number < 1 || number > kHighestFileNumber || m_files.contains(number))
        throw RunTimeFailure(kFailureBadFileNameOrNumber, site);
}

// The reference stays good while other files are opened or closed, as map entries do not move; it
// ends when this number is erased.
BlockFile::OpenFile& BlockFile::opened(int number, const CallSite& site)
{
    const auto found = m_files.find(number);
    if (found == m_files.end())
        throw RunTimeFailure(kFailureBadFileNameOrNumber, site);
    return found->second;
}

FileStatus BlockFile::status_of(const OpenFile& file, const CallSite& site)
{
    const auto status = m_file_system.status(file.handle);
    if (status.error != FileError::none)
        throw RunTimeFailure(failure_for_error(status.error, FileOperation::transfer), site);
    return status;
}

// Takes charge of the handle: it ends up in m_files or is closed before the throw. A directory
// raises 75 and any other kind that is not a regular file raises 68, while a failed status is
// reported in the terms of the caller's operation.
void BlockFile::admit(int number, OpenFile file, FileOperation operation, const CallSite& site)
{
    const auto status = m_file_system.status(file.handle);
    int failure = 0;
    if (status.error != FileError::none)
        failure = failure_for_error(status.error, operation);
    else if (status.kind == FileKind::directory)
        failure = kFailurePathFileAccess;
    else if (status.kind != FileKind::regular)
        failure = kFailureDeviceUnavailable;
    if (failure != 0) {
        m_file_system.close(file.handle);
        throw RunTimeFailure(failure, site);
    }
    // emplace would leave an existing entry alone and lose this handle, so callers must have
    // passed require_free first.
    m_files.emplace(number, std::move(file));
}

// Call only after admit: the entry is used without checking that the number was found.
void BlockFile::lock(int number, const CallSite& site)
{
    // Two runs rewriting one file would each undo the other's passes.
    const auto found = m_files.find(number);
    if (const FileError error = lock_fully(m_file_system, found->second.handle); error != FileError::none) {
        // Close comes before erase, because the entry holds the only copy of the handle.
        m_file_system.close(found->second.handle);
        m_files.erase(found);
        throw RunTimeFailure(failure_for_error(error, FileOperation::open_binary), site);
    }
}

void BlockFile::open_input(std::string_view name, int number, CallSite site)
{
    require_free(number, site);
    const auto found = find_host_path(m_file_system, parse_file_name(name, site), site);
    if (found.presence == Presence::missing)
        throw RunTimeFailure(kFailureFileNotFound, site);
    const auto opened = open_fully(m_file_system, found.path, {.access = FileAccess::read_only});
    if (opened.error != FileError::none)
        throw RunTimeFailure(failure_for_error(opened.error, FileOperation::open_input), site);
    admit(number, {.handle = opened.handle, .access = FileAccess::read_only, .path = found.path},
          FileOperation::open_input, site);
}

// Tries read-write, then write-only, then read-only, moving on only after a refusal; success or
// another error ends the loop. If the first two are refused and the third succeeds, the file is
// read-only and its write_refusal comes from the first. If all three are refused, the last error
// is the one raised.
BlockFile::OpenFile BlockFile::open_narrowing(const std::string& path, int missing_failure, const CallSite& site)
{
    OpenResult opened;
    FileAccess access = FileAccess::read_write;
    FileError first_refusal = FileError::none;
    for (const auto narrower : {FileAccess::read_write, FileAccess::write_only, FileAccess::read_only}) {
        access = narrower;
        opened = open_fully(m_file_system, path, {.access = access});
        if (opened.error == FileError::none || !is_refusal(opened.error))
            break;
        // A later attempt may be refused for another reason, but a write should report why
        // read-write access was denied.
        if (first_refusal == FileError::none)
            first_refusal = opened.error;
    }
    if (opened.error == FileError::no_such_entry)
        throw RunTimeFailure(missing_failure, site);
    if (opened.error != FileError::none)
        throw RunTimeFailure(failure_for_error(opened.error, FileOperation::open_binary), site);
    OpenFile file{.handle = opened.handle, .access = access, .path = path};
    file.write_refusal = first_refusal != FileError::none ? failure_for_error(first_refusal, FileOperation::transfer)
                                                          : kFailurePathFileAccess;
    return file;
}

void BlockFile::open_binary(std::string_view name, int number, CallSite site)
{
    require_free(number, site);
    const auto found = find_host_path(m_file_system, parse_file_name(name, site), site);
    if (found.presence == Presence::missing) {
        const auto opened = open_fully(m_file_system, found.path,
                                       {.access = FileAccess::read_write, .creation = FileCreation::create_if_missing});
        if (opened.error != FileError::none)
            throw RunTimeFailure(failure_for_error(opened.error, FileOperation::open_binary), site);
        admit(number, {.handle = opened.handle, .access = FileAccess::read_write, .path = found.path},
              FileOperation::open_binary, site);
    } else {
        // The name was found a moment ago, yet the file may vanish before this open; that gives
        // the failure for a missing entry in open_binary, where reopen_binary passes 53.
        admit(number,
              open_narrowing(found.path, failure_for_error(FileError::no_such_entry, FileOperation::open_binary), site),
              FileOperation::open_binary, site);
    }
    lock(number, site);
}

// The identity is read from the handle just opened, not from the path, so the file compared is the
// file that will be written. The lock is taken only once they match, so a wrong file is closed
// without being locked.
void BlockFile::reopen_binary(const FoundFile& file, int number, CallSite site)
{
    require_free(number, site);
    // Whatever is missing now, file or directory, was there at the check: the file is gone.
    admit(number, open_narrowing(file.host_path, kFailureFileNotFound, site), FileOperation::open_binary, site);
    // The path is looked up by the host again and links are followed: only the identity
    // tells whether it still reaches the file that was found.
    if (identity(number, site) != file.identity) {
        const auto opened = m_files.find(number);
        m_file_system.close(opened->second.handle);
        m_files.erase(opened);
        throw RunTimeFailure(kFailurePermissionDenied, site);
    }
    lock(number, site);
}

// Holds its own copy of the path, so the result can outlive the open file and be given to
// reopen_binary after a close.
FoundFile BlockFile::found(int number, CallSite site)
{
    return {.host_path = host_path(number, site), .identity = identity(number, site)};
}

std::uint64_t BlockFile::length(int number, CallSite site)
{
    return status_of(opened(number, site), site).size;
}

// The byte count from read_fully is dropped, so reaching the end of the file is no failure here;
// read_existing is the one that checks it.
void BlockFile::read_at(int number, std::int64_t position, std::span<std::uint8_t> buffer, CallSite site)
{
    const auto& file = opened(number, site);
    const auto offset = offset_of(position, site);
    if (const FileError error = read_fully(m_file_system, file.handle, offset, buffer).error; error != FileError::none)
        fail_transfer(number, error, site);
}

void BlockFile::read_existing(int number, std::int64_t position, std::span<std::uint8_t> buffer, CallSite site)
{
    const auto& file = opened(number, site);
    const auto offset = offset_of(position, site);
    const TransferResult read = read_fully(m_file_system, file.handle, offset, buffer);
    if (read.error != FileError::none)
        fail_transfer(number, read.error, site);
    // In a file of 1000 bytes, 512 bytes from position 513 start at offset 512 and only 488 are
    // there, so this raises 70.
    if (read.count < static_cast<std::int64_t>(buffer.size()))
        throw RunTimeFailure(kFailurePermissionDenied, site);
}

void BlockFile::write_at(int number, std::int64_t position, std::span<const std::uint8_t> bytes, CallSite site)
{
    auto& file = opened(number, site);
    const auto offset = offset_of(position, site);
    // A file that fell back to read-only fails at its first write, before the host is asked.
    if (file.access == FileAccess::read_only)
        throw RunTimeFailure(file.write_refusal, site);
    // Set before the write, because a transfer that fails part way may already have stored bytes
    // that closing must synchronise.
    file.written = Written::yes;
    if (const FileError error = write_fully(m_file_system, file.handle, offset, bytes); error != FileError::none)
        fail_transfer(number, error, site);
}

// Leaves the written mark set, so closing synchronises once more; make_durable is the one that
// clears it.
void BlockFile::synchronise(int number, CallSite site)
{
    const auto& file = opened(number, site);
    if (const FileError error = synchronise_fully(m_file_system, file.handle, SyncScope::data);
        error != FileError::none)
        fail_transfer(number, error, site);
}

void BlockFile::make_durable(int number, CallSite site)
{
    auto& file = opened(number, site);
    if (const FileError error = synchronise_fully(m_file_system, file.handle); error != FileError::none)
        fail_transfer(number, error, site);
    // Reached only on success, as fail_transfer throws. With the mark cleared, close_all skips the
    // synchronise and ignores an error from the close.
    file.written = Written::no;
}

// Does its own lookup and range check, since opened and offset_of throw and an exception leaving a
// noexcept function ends the program.
void BlockFile::start_writeback(int number, std::int64_t position, std::uint64_t size) noexcept
{
    // Only a hint: whatever the host says, the synchronise that follows decides.
    if (const auto found = m_files.find(number); found != m_files.end() && position >= 1)
        m_file_system.start_writeback(found->second.handle, position - 1, static_cast<std::int64_t>(size));
}

FileIdentity BlockFile::identity(int number, CallSite site)
{
    const auto status = status_of(opened(number, site), site);
    return {.device = status.device, .inode = status.inode};
}

int BlockFile::host_handle(int number, CallSite site)
{
    return opened(number, site).handle;
}

const std::string& BlockFile::host_path(int number, CallSite site)
{
    return opened(number, site).path;
}

bool BlockFile::writable(int number, CallSite site)
{
    return opened(number, site).access != FileAccess::read_only;
}

void BlockFile::close_all(CallSite site)
{
    // Only the first failure of a written file is kept, and it is raised after the loop, so one
    // bad file does not leave the rest open.
    std::optional<RunTimeFailure> failure;
    for (const auto& entry : m_files) {
        const auto& file = entry.second;
        const FileError error = synchronise_and_close(file);
        // Closing a file that was only read loses nothing, whatever the host says.
        if (error != FileError::none && !failure && file.written == Written::yes)
            failure.emplace(failure_for_error(error, FileOperation::transfer), site);
    }
    // Cleared before the throw, or the destructor would close the same handles a second time.
    m_files.clear();
    if (failure)
        throw *failure;
}

void BlockFile::close_all_quietly() noexcept
{
    for (const auto& entry : m_files)
        synchronise_and_close(entry.second);
    m_files.clear();
}

// The handle is closed even when the synchronise failed, and the synchronise error then wins over
// the close error, since it tells of lost data.
FileError BlockFile::synchronise_and_close(const OpenFile& file) noexcept
{
    const FileError error =
        file.written == Written::yes ? synchronise_fully(m_file_system, file.handle) : FileError::none;
    // An interrupted close has closed the handle all the same.
    if (const FileError close_error = m_file_system.close(file.handle);
        error == FileError::none && close_error != FileError::interrupted)
        return close_error;
    return error;
}

// A number no longer in the map is skipped: several threads may have queued the same file. The
// close error is dropped, as the full disk is what gets reported.
void BlockFile::close_after_disk_full(int number) noexcept
{
    if (const auto found = m_files.find(number); found != m_files.end()) {
        synchronise_and_close(found->second);
        m_files.erase(found);
    }
}

void BlockFile::fail_transfer(int number, FileError error, const CallSite& site)
{
    const int failure = failure_for_error(error, FileOperation::transfer);
    // The file is closed and its number freed before a full disk is reported.
    if (failure == kFailureDiskFull) {
        // While threads share the files, the map must not change under them, so only the number is
        // queued, under its own mutex. Otherwise the entry is erased here, and the caller's
        // reference to it dies; that works because this function always throws.
        if (m_shared) {
            const std::lock_guard held(m_closing_lock);
            m_closing.push_back(number);
        } else {
            close_after_disk_full(number);
        }
    }
    throw RunTimeFailure(failure, site);
}

// The flag is a plain bool, so create the Sharing before the threads start and destroy it after
// they have finished. It is not a count: with two alive, the end of either would clear it for
// both.
BlockFile::Sharing::Sharing(BlockFile& files) : m_files(files)
{
    m_files.m_shared = true;
}

BlockFile::Sharing::~Sharing()
{
    m_files.m_shared = false;
    // The exchange empties the queue before the files are closed, so the next Sharing starts with
    // none waiting.
    for (const int number : std::exchange(m_files.m_closing, {}))
        m_files.close_after_disk_full(number);
}

} // namespace vrlx
