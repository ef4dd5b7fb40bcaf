// The cache is an ordinary in-memory file system; the stable state is kept beside it.
#include "tests/support/crash_file_system.h"

#include <algorithm>
#include <random>

namespace vrlx::testing {

namespace {

constexpr OpenResult kFailedOpen{.handle = -1, .error = FileError::io};
constexpr TransferResult kFailedTransfer{.count = 0, .error = FileError::io};

} // namespace

// Whatever the disk holds at the start counts as stable, both contents and directory entries.
CrashingFileSystem::CrashingFileSystem(FakeFileSystem disk) : m_cache(std::move(disk))
{
    m_cache.forget_handles();
    for (const auto& path : m_cache.files()) {
        auto& file = m_files[path];
        file.stable = m_cache.contents(path);
        file.stable_entry = true;
    }
}

// A file directly under the root gives "/", and "/a/b" gives "/a".
std::string CrashingFileSystem::parent_of(const std::string& path)
{
    const auto separator = path.find_last_of('/');
    return separator == 0 ? "/" : path.substr(0, separator);
}

// A new process over the same cache: unsynchronised data is still there, but the old handles are
// gone. The event count runs on, and with m_fail_after at 0 no further failure is planned.
void CrashingFileSystem::restart()
{
    m_failed = false;
    m_fail_after = 0;
    m_handles.clear();
    m_cache.forget_handles();
}

// Counts the calls that can change what a power failure leaves. The event that reaches the limit
// still goes through and what follows fails: with a limit of 3, the third takes effect and the
// fourth is refused.
bool CrashingFileSystem::event()
{
    if (m_failed)
        return false;
    ++m_events;
    if (m_events == m_fail_after)
        m_failed = true;
    return true;
}

const std::string* CrashingFileSystem::path_of(int handle) const
{
    const auto found = m_handles.find(handle);
    return found == m_handles.end() ? nullptr : &found->second;
}

OpenResult CrashingFileSystem::open(const std::string& path, OpenOptions options)
{
    if (m_failed)
        return kFailedOpen;
    // Opening a file that exists changes nothing on the disk, so it is not counted as an event.
    const bool creates = options.creation != FileCreation::existing_only && !m_cache.exists(path);
    if (creates && !event())
        return kFailedOpen;
    const auto opened = m_cache.open(path, options);
    if (opened.error == FileError::none) {
        m_handles[opened.handle] = path;
        if (creates) {
            auto& file = m_files[path];
            // The new entry is in the cache alone; stable_entry keeps its value until the
            // directory is synchronised. Bytes of an earlier file by this path are dropped, so
            // they cannot show up in the new one.
            file.entry = true;
            file.unsynchronised_sectors.clear();
            file.stable.clear();
        }
    }
    return opened;
}

TransferResult CrashingFileSystem::read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    return m_failed ? kFailedTransfer : m_cache.read_at(handle, offset, buffer);
}

TransferResult CrashingFileSystem::write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    const auto* path = path_of(handle);
    // An unknown handle is turned away before event() is called, so it does not use up a count.
    if (!path || !event())
        return kFailedTransfer;
    const auto result = m_cache.write_at(handle, offset, bytes);
    if (result.error == FileError::none && result.count > 0) {
        auto& file = m_files[*path];
        const auto first = static_cast<std::uint64_t>(offset) / kSectorSize;
        // Taken from the last byte written, so a write that ends on a sector boundary does not
        // mark the next sector. A short write marks what it really covered, as the count and not
        // the request is used.
        const auto last = (static_cast<std::uint64_t>(offset + result.count) - 1) / kSectorSize;
        for (auto sector = first; sector <= last; ++sector)
            file.unsynchronised_sectors.insert(sector);
    }
    return result;
}

FileStatus CrashingFileSystem::status(int handle)
{
    return m_failed ? FileStatus{.kind = FileKind::other, .error = FileError::io} : m_cache.status(handle);
}

FileError CrashingFileSystem::lock_exclusive(int handle)
{
    return m_failed ? FileError::io : m_cache.lock_exclusive(handle);
}

FileError CrashingFileSystem::lock_shared(int handle)
{
    return m_failed ? FileError::io : m_cache.lock_shared(handle);
}

FileError CrashingFileSystem::synchronise(int handle)
{
    const auto* path = path_of(handle);
    if (!path || !event())
        return FileError::io;
    const FileError error = m_cache.synchronise(handle);
    if (error == FileError::none) {
        auto& file = m_files[*path];
        // The whole file becomes stable, including sectors written through another handle.
        file.stable = m_cache.contents(*path);
        file.unsynchronised_sectors.clear();
    }
    return error;
}

FileError CrashingFileSystem::start_writeback(int handle, std::int64_t offset, std::int64_t size)
{
    return m_failed ? FileError::io : m_cache.start_writeback(handle, offset, size);
}

FileError CrashingFileSystem::close(int handle)
{
    // The handle is forgotten even after the failure, when the close itself reports an error.
    m_handles.erase(handle);
    return m_failed ? FileError::io : m_cache.close(handle);
}

FileError CrashingFileSystem::for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit)
{
    return m_failed ? FileError::io : m_cache.for_each_entry(path, visit);
}

CurrentDirectory CrashingFileSystem::current_directory()
{
    return m_failed ? CurrentDirectory{.path = {}, .error = FileError::io} : m_cache.current_directory();
}

FileError CrashingFileSystem::remove(const std::string& path)
{
    if (!event())
        return FileError::io;
    const bool present = m_cache.exists(path);
    // Copied before the removal, because after a power failure the old entry may still be there
    // and the cache no longer has its bytes.
    std::vector<std::uint8_t> contents = present ? m_cache.contents(path) : std::vector<std::uint8_t>{};
    const FileError error = m_cache.remove(path);
    if (error == FileError::none) {
        auto& file = m_files[path];
        file.entry = false;
        file.removed_contents = std::move(contents);
    }
    return error;
}

FileError CrashingFileSystem::synchronise_directory(const std::string& path)
{
    if (!event())
        return FileError::io;
    const FileError error = m_cache.synchronise_directory(path);
    if (error == FileError::none) {
        for (auto& [file_path, file] : m_files) {
            // Direct children alone are affected; entries in deeper directories need a synchronise
            // of their own parent.
            if (parent_of(file_path) == path)
                file.stable_entry = file.entry;
        }
    }
    return error;
}

// Builds one possible disk from a copy and leaves this object as it is, so many seeds can be tried
// from the same moment.
FakeFileSystem CrashingFileSystem::after_power_failure(unsigned seed) const
{
    std::mt19937 random(seed);
    const auto kept = [&random] { return (random() & 1) != 0; };
    FakeFileSystem disk = m_cache;
    disk.forget_handles();
    for (const auto& [path, file] : m_files) {
        // An entry on which cache and stable state agree is certain. Otherwise a draw decides, so
        // a creation may be lost and a removal undone.
        const bool exists = file.entry == file.stable_entry ? file.entry : (kept() ? file.entry : file.stable_entry);
        if (!exists) {
            if (disk.exists(path))
                disk.remove(path);
            continue;
        }
        const auto& cached = file.entry ? m_cache.contents(path) : file.removed_contents;
        std::vector<std::uint8_t> contents = file.stable;
        // Each unsynchronised sector survives or is lost on its own, so a later write may be kept
        // while an earlier one is not.
        for (const auto sector : file.unsynchronised_sectors) {
            if (!kept())
                continue;
            const std::size_t begin = sector * kSectorSize;
            const std::size_t end = std::min(cached.size(), begin + kSectorSize);
            // The cached file ends before this sector, so there is nothing to copy.
            if (begin >= end)
                continue;
            if (contents.size() < end)
                contents.resize(end);
            std::copy(cached.begin() + static_cast<std::ptrdiff_t>(begin),
                      cached.begin() + static_cast<std::ptrdiff_t>(end),
                      contents.begin() + static_cast<std::ptrdiff_t>(begin));
        }
        // A file whose removal did not survive is no longer in the cache's copy and has to be
        // added again.
        if (disk.exists(path))
            disk.set_contents(path, std::move(contents));
        else
            disk.add_file(path, std::move(contents));
    }
    return disk;
}

} // namespace vrlx::testing
