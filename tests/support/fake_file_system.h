// An in-memory file system: a tree of directories, files and special nodes that records each
// call made on it and can make the n-th call of an operation fail or come up short.
#pragma once

#include "core/platform/file_identity.h"
#include "core/platform/file_system.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vrlx::testing {

enum class FakeOperation { open, read, write, status, lock, synchronise, close, for_each_entry, current_directory };

enum class FakePermission { read_write, read_only, write_only, none };

struct FakeCall {
    FakeOperation operation;
    std::string path; // of the node touched, when there is one
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

class FakeFileSystem final : public FileSystem {
public:
    FakeFileSystem(); // the root "/" as the current directory

    // Paths are absolute; parents are created as directories.
    void add_directory(const std::string& path);
    void add_file(const std::string& path, std::vector<std::uint8_t> contents = {},
                  FakePermission permission = FakePermission::read_write);
    void add_special(const std::string& path, FileKind kind);
    void set_current_directory(const std::string& path) { m_current_directory = path; }
    // As if another run held the lock.
    void lock_elsewhere(const std::string& path);

    // The `call`-th call (from 1) of `operation` returns `error` and does nothing.
    void fail_call(FakeOperation operation, int call, FileError error);
    // The `call`-th read or write transfers at most `count` bytes.
    void shorten_call(FakeOperation operation, int call, std::int64_t count);

    bool exists(const std::string& path) const { return m_nodes.contains(path); }
    // What status gives for a handle on the node: device 1 and a number of the node's own.
    FileIdentity identity(const std::string& path) const { return {kDevice, m_nodes.at(path).inode}; }
    // Every node, directories included, in path order.
    std::vector<std::string> paths() const;
    const std::vector<std::uint8_t>& contents(const std::string& path) const;
    // Written to since the last synchronise.
    bool has_unsynchronised_writes(const std::string& path) const;
    int open_handles() const { return static_cast<int>(m_handles.size()); }
    int count(FakeOperation operation) const;
    const std::vector<FakeCall>& calls() const { return m_calls; }

    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override;
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    FileStatus status(int handle) override;
    FileError lock_exclusive(int handle) override;
    FileError synchronise(int handle) override;
    FileError close(int handle) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override;

private:
    struct Node {
        FileKind kind = FileKind::regular;
        std::vector<std::uint8_t> contents;
        FakePermission permission = FakePermission::read_write;
        bool locked_elsewhere = false;
        int locked_by = -1;
        bool unsynchronised = false;
        std::uint64_t inode = 0;
    };
    struct Handle {
        std::string path;
        FileAccess access;
    };
    struct Fault {
        FakeOperation operation;
        int call;
        std::optional<FileError> error;
        std::int64_t count = 0;
    };

    // Records the call and gives the fault planned for it, if any.
    std::optional<Fault> record(FakeOperation operation, const std::string& path, std::int64_t offset = 0,
                                std::int64_t size = 0);
    const Handle* handle_of(int handle) const;
    static std::string parent_of(const std::string& path);
    // Gives a node that has none its inode.
    void number(Node& node);
    static constexpr std::uint64_t kDevice = 1;

    std::map<std::string, Node> m_nodes;
    std::map<int, Handle> m_handles;
    std::vector<Fault> m_faults;
    std::vector<FakeCall> m_calls;
    std::string m_current_directory = "/";
    int m_next_handle = 3;
    std::uint64_t m_next_inode = 2;
};

} // namespace vrlx::testing
