// The data file over the host's FileSystem. One window of the file is read ahead and written
// behind, so the tools' alternating 512-byte read and write of each block costs no system
// call per block; the bytes that reach the file are the same as if every write_at went
// straight through.
#include "core/files/block_file.h"

#include "core/failures/run_time_failure.h"
#include "core/files/file_failure.h"
#include "core/files/file_name.h"
#include "core/platform/file_system.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace vrlx {

namespace {

// Large enough that a system call per window is negligible, small enough to stay fixed.
constexpr std::size_t kWindowCapacity = std::size_t{1} << 20;
constexpr int kHighestFileNumber = 255;

// The refusals after which open_binary tries a narrower access.
bool is_refusal(FileError error)
{
    return error == FileError::access_denied || error == FileError::not_permitted ||
           error == FileError::read_only_file_system;
}

bool is_interruption(FileError error)
{
    return error == FileError::interrupted;
}

enum class Written { no, yes };

struct OpenFile {
    int handle = -1;
    FileAccess access = FileAccess::read_only;
    Written written = Written::no;
    // What the first write to a handle that fell back to read-only raises: 75 for a refused
    // permission, 70 for a read-only file system (a write-protected disk).
    int write_refusal = kFailurePathFileAccess;
};

} // namespace

class BlockFile::Implementation {
public:
    explicit Implementation(FileSystem& file_system) : m_file_system(file_system) {}

    void open_input(std::string_view name, int number, const CallSite& site);
    void open_binary(std::string_view name, int number, const CallSite& site);
    std::uint64_t length(int number, const CallSite& site);
    void read_at(int number, std::int64_t position, std::span<std::uint8_t> buffer, const CallSite& site);
    void write_at(int number, std::int64_t position, std::span<const std::uint8_t> bytes, const CallSite& site);
    void close_all(const CallSite& site);
    void close_all_quietly() noexcept;

private:
    void require_free(int number, const CallSite& site) const;
    OpenFile& opened(int number, const CallSite& site);
    static std::int64_t offset_of(std::int64_t position, const CallSite& site);
    // Refuses anything but a regular file, closing the handle, else gives it the number.
    void admit(int number, OpenFile file, FileOperation operation, const CallSite& site);

    FileError read_fully(int handle, std::int64_t offset, std::span<std::uint8_t> buffer);
    FileError write_fully(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes);
    FileError synchronise_and_close(const OpenFile& file) noexcept;
    [[noreturn]] void fail_transfer(int number, FileError error, const CallSite& site);

    bool window_holds(int number, std::int64_t offset, std::size_t size) const;
    void load_window(int number, std::int64_t offset, const CallSite& site);
    void flush_window(const CallSite& site);
    // Writes the window's pending bytes; none or the error that stopped it. Nothing stays pending.
    FileError write_behind() noexcept;
    void drop_window() noexcept;

    FileSystem& m_file_system;
    std::map<int, OpenFile> m_files;

    // Invariant: when m_window_number is 0 the window holds nothing; otherwise it holds the
    // whole of [m_window_offset, m_window_offset + kWindowCapacity) of that file as it
    // will read once [m_pending_begin, m_pending_end) is written.
    std::vector<std::uint8_t> m_window;
    int m_window_number = 0;
    std::int64_t m_window_offset = 0;
    std::size_t m_pending_begin = 0;
    std::size_t m_pending_end = 0;
};

void BlockFile::Implementation::require_free(int number, const CallSite& site) const
{
    if (number < 1 || number > kHighestFileNumber || m_files.contains(number))
        throw RunTimeFailure(kFailureBadFileNameOrNumber, site);
}

OpenFile& BlockFile::Implementation::opened(int number, const CallSite& site)
{
    const auto found = m_files.find(number);
    if (found == m_files.end())
        throw RunTimeFailure(kFailureBadFileNameOrNumber, site);
    return found->second;
}

std::int64_t BlockFile::Implementation::offset_of(std::int64_t position, const CallSite& site)
{
    if (position < 1)
        throw RunTimeFailure(kFailureBadRecordNumber, site);
    return position - 1;
}

void BlockFile::Implementation::admit(int number, OpenFile file, FileOperation operation, const CallSite& site)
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
    m_files.emplace(number, file);
}

void BlockFile::Implementation::open_input(std::string_view name, int number, const CallSite& site)
{
    require_free(number, site);
    const auto found = find_host_path(m_file_system, parse_file_name(name, site), site);
    if (found.presence == Presence::missing)
        throw RunTimeFailure(kFailureFileNotFound, site);
    const auto opened = m_file_system.open(found.path, {.access = FileAccess::read_only});
    if (opened.error != FileError::none)
        throw RunTimeFailure(failure_for_error(opened.error, FileOperation::open_input), site);
    admit(number, {.handle = opened.handle, .access = FileAccess::read_only}, FileOperation::open_input, site);
}

void BlockFile::Implementation::open_binary(std::string_view name, int number, const CallSite& site)
{
    require_free(number, site);
    const auto found = find_host_path(m_file_system, parse_file_name(name, site), site);
    OpenResult opened;
    FileAccess access = FileAccess::read_write;
    FileError first_refusal = FileError::none;
    if (found.presence == Presence::missing) {
        opened = m_file_system.open(found.path, {.access = access, .creation = FileCreation::create_if_missing});
    } else {
        for (const auto narrower : {FileAccess::read_write, FileAccess::write_only, FileAccess::read_only}) {
            access = narrower;
            opened = m_file_system.open(found.path, {.access = access});
            if (opened.error == FileError::none || !is_refusal(opened.error))
                break;
            if (first_refusal == FileError::none)
                first_refusal = opened.error;
        }
    }
    if (opened.error != FileError::none)
        throw RunTimeFailure(failure_for_error(opened.error, FileOperation::open_binary), site);
    OpenFile file{.handle = opened.handle, .access = access};
    if (first_refusal != FileError::none)
        file.write_refusal = failure_for_error(first_refusal, FileOperation::transfer);
    admit(number, file, FileOperation::open_binary, site);

    // Two runs rewriting one file would each undo the other's passes.
    if (const FileError error = m_file_system.lock_exclusive(opened.handle); error != FileError::none) {
        m_file_system.close(opened.handle);
        m_files.erase(number);
        throw RunTimeFailure(failure_for_error(error, FileOperation::open_binary), site);
    }
}

std::uint64_t BlockFile::Implementation::length(int number, const CallSite& site)
{
    const auto& file = opened(number, site);
    const auto status = m_file_system.status(file.handle);
    if (status.error != FileError::none)
        throw RunTimeFailure(failure_for_error(status.error, FileOperation::transfer), site);
    auto size = status.size;
    if (m_window_number == number && m_pending_end > m_pending_begin)
        size = std::max(size, static_cast<std::uint64_t>(m_window_offset) + m_pending_end);
    return size;
}

void BlockFile::Implementation::read_at(int number, std::int64_t position, std::span<std::uint8_t> buffer,
                                        const CallSite& site)
{
    const auto& file = opened(number, site);
    const auto offset = offset_of(position, site);
    if (buffer.size() > kWindowCapacity) {
        flush_window(site);
        if (const FileError error = read_fully(file.handle, offset, buffer); error != FileError::none)
            fail_transfer(number, error, site);
        return;
    }
    if (!window_holds(number, offset, buffer.size()))
        load_window(number, offset, site);
    const auto start = m_window.begin() + (offset - m_window_offset);
    std::copy(start, start + static_cast<std::ptrdiff_t>(buffer.size()), buffer.begin());
}

void BlockFile::Implementation::write_at(int number, std::int64_t position, std::span<const std::uint8_t> bytes,
                                         const CallSite& site)
{
    auto& file = opened(number, site);
    const auto offset = offset_of(position, site);
    // A file that fell back to read-only fails here, at its first write, not at a later flush.
    if (file.access == FileAccess::read_only)
        throw RunTimeFailure(file.write_refusal, site);
    file.written = Written::yes;
    // The window reads ahead, which a write-only handle cannot do.
    if (file.access == FileAccess::write_only || bytes.size() > kWindowCapacity) {
        flush_window(site);
        drop_window();
        if (const FileError error = write_fully(file.handle, offset, bytes); error != FileError::none)
            fail_transfer(number, error, site);
        return;
    }
    if (!window_holds(number, offset, bytes.size()))
        load_window(number, offset, site);
    const auto begin = static_cast<std::size_t>(offset - m_window_offset);
    const auto end = begin + bytes.size();
    // The pending bytes stay one stretch, so one write puts them in the file.
    if (m_pending_end > m_pending_begin && (end < m_pending_begin || begin > m_pending_end))
        flush_window(site);
    std::copy(bytes.begin(), bytes.end(), m_window.begin() + static_cast<std::ptrdiff_t>(begin));
    if (m_pending_end == m_pending_begin) {
        m_pending_begin = begin;
        m_pending_end = end;
    } else {
        m_pending_begin = std::min(m_pending_begin, begin);
        m_pending_end = std::max(m_pending_end, end);
    }
}

void BlockFile::Implementation::close_all(const CallSite& site)
{
    std::optional<RunTimeFailure> failure;
    if (const FileError error = write_behind(); error != FileError::none)
        failure.emplace(failure_for_error(error, FileOperation::transfer), site);
    drop_window();
    for (const auto& entry : m_files) {
        const auto& file = entry.second;
        const FileError error = synchronise_and_close(file);
        // Closing a file that was only read loses nothing, whatever the host says.
        if (error != FileError::none && !failure && file.written == Written::yes)
            failure.emplace(failure_for_error(error, FileOperation::transfer), site);
    }
    m_files.clear();
    if (failure)
        throw *failure;
}

void BlockFile::Implementation::close_all_quietly() noexcept
{
    write_behind();
    drop_window();
    for (const auto& entry : m_files)
        synchronise_and_close(entry.second);
    m_files.clear();
}

FileError BlockFile::Implementation::read_fully(int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const auto result =
            m_file_system.read_at(handle, offset + static_cast<std::int64_t>(done), buffer.subspan(done));
        if (is_interruption(result.error))
            continue;
        if (result.error != FileError::none)
            return result.error;
        if (result.count == 0) {
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), std::uint8_t{0});
            break;
        }
        done += static_cast<std::size_t>(result.count);
    }
    return FileError::none;
}

FileError BlockFile::Implementation::write_fully(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto result =
            m_file_system.write_at(handle, offset + static_cast<std::int64_t>(done), bytes.subspan(done));
        if (is_interruption(result.error))
            continue;
        if (result.error != FileError::none)
            return result.error;
        // A write that makes no progress would loop for ever; it means the disk is full.
        if (result.count == 0)
            return FileError::no_space;
        done += static_cast<std::size_t>(result.count);
    }
    return FileError::none;
}

FileError BlockFile::Implementation::synchronise_and_close(const OpenFile& file) noexcept
{
    FileError error = FileError::none;
    if (file.written == Written::yes) {
        do
            error = m_file_system.synchronise(file.handle);
        while (is_interruption(error));
    }
    const FileError close_error = m_file_system.close(file.handle);
    return error != FileError::none ? error : close_error;
}

void BlockFile::Implementation::fail_transfer(int number, FileError error, const CallSite& site)
{
    const int failure = failure_for_error(error, FileOperation::transfer);
    // The file is closed and its number freed before a full disk is reported.
    if (failure == kFailureDiskFull) {
        if (m_window_number == number)
            drop_window();
        if (const auto found = m_files.find(number); found != m_files.end()) {
            synchronise_and_close(found->second);
            m_files.erase(found);
        }
    }
    throw RunTimeFailure(failure, site);
}

bool BlockFile::Implementation::window_holds(int number, std::int64_t offset, std::size_t size) const
{
    return m_window_number == number && offset >= m_window_offset &&
           offset - m_window_offset + static_cast<std::int64_t>(size) <= static_cast<std::int64_t>(kWindowCapacity);
}

void BlockFile::Implementation::load_window(int number, std::int64_t offset, const CallSite& site)
{
    flush_window(site);
    drop_window();
    m_window.resize(kWindowCapacity);
    if (const FileError error = read_fully(opened(number, site).handle, offset, m_window); error != FileError::none)
        fail_transfer(number, error, site);
    m_window_number = number;
    m_window_offset = offset;
}

void BlockFile::Implementation::flush_window(const CallSite& site)
{
    const int number = m_window_number;
    if (const FileError error = write_behind(); error != FileError::none)
        fail_transfer(number, error, site);
}

FileError BlockFile::Implementation::write_behind() noexcept
{
    if (m_window_number == 0 || m_pending_end == m_pending_begin)
        return FileError::none;
    const auto pending =
        std::span<const std::uint8_t>(m_window).subspan(m_pending_begin, m_pending_end - m_pending_begin);
    const auto offset = m_window_offset + static_cast<std::int64_t>(m_pending_begin);
    m_pending_begin = m_pending_end = 0;
    const auto found = m_files.find(m_window_number);
    return found == m_files.end() ? FileError::none : write_fully(found->second.handle, offset, pending);
}

void BlockFile::Implementation::drop_window() noexcept
{
    m_window_number = 0;
    m_window_offset = 0;
    m_pending_begin = m_pending_end = 0;
}

BlockFile::BlockFile(FileSystem& file_system) : m_implementation(std::make_unique<Implementation>(file_system))
{
}

BlockFile::~BlockFile()
{
    m_implementation->close_all_quietly();
}

void BlockFile::open_input(std::string_view name, int number, CallSite site)
{
    m_implementation->open_input(name, number, site);
}

void BlockFile::open_binary(std::string_view name, int number, CallSite site)
{
    m_implementation->open_binary(name, number, site);
}

std::uint64_t BlockFile::length(int number, CallSite site)
{
    return m_implementation->length(number, site);
}

void BlockFile::read_at(int number, std::int64_t position, std::span<std::uint8_t> buffer, CallSite site)
{
    m_implementation->read_at(number, position, buffer, site);
}

void BlockFile::write_at(int number, std::int64_t position, std::span<const std::uint8_t> bytes, CallSite site)
{
    m_implementation->write_at(number, position, bytes, site);
}

void BlockFile::close_all(CallSite site)
{
    m_implementation->close_all(site);
}

void BlockFile::close_all_quietly() noexcept
{
    m_implementation->close_all_quietly();
}

} // namespace vrlx
