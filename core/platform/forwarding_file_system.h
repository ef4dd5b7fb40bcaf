// A file system that passes every call to another: the base of those that change only a
// few calls on the way (a guard, a narrowed view, a counter in tests).
#pragma once

#include "core/platform/file_system.h"

namespace vrlx {

class ForwardingFileSystem : public FileSystem {
public:
    // Keeps a reference and takes no ownership: the host must outlive this object.
    explicit ForwardingFileSystem(FileSystem& host) : m_host(host) {}

    OpenResult open(const std::string& path, OpenOptions options) override { return m_host.open(path, options); }
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override
    {
        return m_host.read_at(handle, offset, buffer);
    }
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override
    {
        return m_host.write_at(handle, offset, bytes);
    }
    FileStatus status(int handle) override { return m_host.status(handle); }
    FileError lock_exclusive(int handle) override { return m_host.lock_exclusive(handle); }
    FileError lock_shared(int handle) override { return m_host.lock_shared(handle); }
    FileError synchronise(int handle) override { return m_host.synchronise(handle); }
    FileError synchronise_data(int handle) override { return m_host.synchronise_data(handle); }
    FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) override
    {
        return m_host.start_writeback(handle, offset, size);
    }
    FileError close(int handle) override { return m_host.close(handle); }
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override
    {
        return m_host.for_each_entry(path, visit);
    }
    CurrentDirectory current_directory() override { return m_host.current_directory(); }
    FileError remove(const std::string& path) override { return m_host.remove(path); }
    FileError synchronise_directory(const std::string& path) override { return m_host.synchronise_directory(path); }
    FileStatus entry_status(const std::string& path) override { return m_host.entry_status(path); }
    RealPath resolve(const std::string& path) override { return m_host.resolve(path); }
    AttributeResult read_attribute(int handle, const std::string& name) override
    {
        return m_host.read_attribute(handle, name);
    }
    FileError write_attribute(int handle, const std::string& name, std::string_view value) override
    {
        return m_host.write_attribute(handle, name, value);
    }
    FileError remove_attribute(int handle, const std::string& name) override
    {
        return m_host.remove_attribute(handle, name);
    }
    std::uint32_t caller_user() override { return m_host.caller_user(); }
    std::string user_name(std::uint32_t user) override { return m_host.user_name(user); }

protected:
    // An override calls through this to get the unchanged behaviour; calling its own method by
    // name instead would recurse.
    FileSystem& host() { return m_host; }

private:
    // Being a reference, it is bound once for the object's life, and it rules out copy assignment.
    FileSystem& m_host;
};

} // namespace vrlx
