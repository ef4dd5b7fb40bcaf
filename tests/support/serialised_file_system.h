// Another file system, one call at a time: the in-memory fakes under a threaded sweep, which
// then makes its calls in an order of its own but never two at once.
#pragma once

#include "core/platform/file_system.h"

#include <mutex>

namespace vrlx::testing {

class SerialisedFileSystem final : public FileSystem {
public:
    // The host is borrowed: it must outlive this object, and calls made on it directly bypass the
    // lock.
    explicit SerialisedFileSystem(FileSystem& host) : m_host(host) {}

    OpenResult open(const std::string& path, OpenOptions options) override
    {
        const std::lock_guard held(m_lock);
        return m_host.open(path, options);
    }
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override
    {
        const std::lock_guard held(m_lock);
        return m_host.read_at(handle, offset, buffer);
    }
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override
    {
        const std::lock_guard held(m_lock);
        return m_host.write_at(handle, offset, bytes);
    }
    FileStatus status(int handle) override
    {
        const std::lock_guard held(m_lock);
        return m_host.status(handle);
    }
    FileError lock_exclusive(int handle) override
    {
        const std::lock_guard held(m_lock);
        return m_host.lock_exclusive(handle);
    }
    FileError lock_shared(int handle) override
    {
        const std::lock_guard held(m_lock);
        return m_host.lock_shared(handle);
    }
    FileError synchronise(int handle) override
    {
        const std::lock_guard held(m_lock);
        return m_host.synchronise(handle);
    }
    FileError synchronise_data(int handle) override
    {
        const std::lock_guard held(m_lock);
        return m_host.synchronise_data(handle);
    }
    FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) override
    {
        const std::lock_guard held(m_lock);
        return m_host.start_writeback(handle, offset, size);
    }
    FileError close(int handle) override
    {
        const std::lock_guard held(m_lock);
        return m_host.close(handle);
    }
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override
    {
        const std::lock_guard held(m_lock);
        return m_host.for_each_entry(path, visit);
    }
    CurrentDirectory current_directory() override
    {
        const std::lock_guard held(m_lock);
        return m_host.current_directory();
    }
    FileError remove(const std::string& path) override
    {
        const std::lock_guard held(m_lock);
        return m_host.remove(path);
    }
    FileError synchronise_directory(const std::string& path) override
    {
        const std::lock_guard held(m_lock);
        return m_host.synchronise_directory(path);
    }

    // A host may build this from several calls of its own, as PlainHost does with open, status and
    // close. Those go to the host directly, so they do not take the lock again, and no other
    // thread's call through this object comes between them.
    FileStatus entry_status(const std::string& path) override
    {
        const std::lock_guard held(m_lock);
        return m_host.entry_status(path);
    }
    RealPath resolve(const std::string& path) override
    {
        const std::lock_guard held(m_lock);
        return m_host.resolve(path);
    }
    AttributeResult read_attribute(int handle, const std::string& name) override
    {
        const std::lock_guard held(m_lock);
        return m_host.read_attribute(handle, name);
    }
    FileError write_attribute(int handle, const std::string& name, std::string_view value) override
    {
        const std::lock_guard held(m_lock);
        return m_host.write_attribute(handle, name, value);
    }
    FileError remove_attribute(int handle, const std::string& name) override
    {
        const std::lock_guard held(m_lock);
        return m_host.remove_attribute(handle, name);
    }
    std::uint32_t caller_user() override
    {
        const std::lock_guard held(m_lock);
        return m_host.caller_user();
    }
    std::string user_name(std::uint32_t user) override
    {
        const std::lock_guard held(m_lock);
        return m_host.user_name(user);
    }

private:
    FileSystem& m_host;
    // One mutex for all handles and paths, so even calls on unrelated files wait for each other.
    std::mutex m_lock;
};

} // namespace vrlx::testing
