// An in-memory file system: a tree of directories, files and special nodes that records each
// call made on it and can make the n-th call of an operation fail or come up short. Every node
// has an inode number of its own, on device 1.
#pragma once

#include "core/platform/file_identity.h"
#include "core/platform/file_system.h"
#include "tests/support/plain_host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vrlx::testing {

enum class FakeOperation {
    open,
    read,
    write,
    status,
    lock,
    synchronise,
    start_writeback,
    close,
    for_each_entry,
    current_directory,
    remove,
    synchronise_directory,
};

enum class FakePermission { read_write, read_only, write_only, none };

struct FakeCall {
    FakeOperation operation;
    std::string path; // of the node touched, when there is one
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

class FakeFileSystem final : public PlainHost {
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
    // New entries in the directory, and removals from it, are refused as for a user who may
    // not write it.
    void refuse_entries(const std::string& directory);
    // Replaces what the file holds; it stays the same file (same inode).
    void set_contents(const std::string& path, std::vector<std::uint8_t> contents);
    // As another process would: the entry goes, with nothing recorded; handles on it stay.
    void remove_entry(const std::string& path) { m_nodes.erase(path); }
    // As if the file had other names elsewhere (hard links), which this tree does not show.
    void set_links(const std::string& path, std::uint64_t links) { m_nodes.at(path).links = links; }
    // As after a restart: no handle is open and no lock is held.
    void forget_handles();

    // The `call`-th call (from 1) of `operation` returns `error` and does nothing. With a
    // `path`, only the calls on that path count.
    void fail_call(FakeOperation operation, int call, FileError error, const std::string& path = "");
    // The `call`-th read or write transfers at most `count` bytes.
    void shorten_call(FakeOperation operation, int call, std::int64_t count);
    // The planned faults are dropped; the calls made stay counted.
    void clear_faults() { m_faults.clear(); }
    // Called with every call as it is recorded, before it acts. The call given lives only
    // for the watcher's own call; a watcher may change the tree (add_file, remove_entry).
    void watch_calls(std::function<void(const FakeCall&)> watcher) { m_watcher = std::move(watcher); }

    bool exists(const std::string& path) const { return m_nodes.contains(path); }
    // What status gives for a handle on the node: device 1 and a number of the node's own.
    FileIdentity identity(const std::string& path) const { return {kDevice, m_nodes.at(path).inode}; }
    // Every node, directories included, in path order.
    std::vector<std::string> paths() const;
    const std::vector<std::uint8_t>& contents(const std::string& path) const;
    std::uint64_t inode(const std::string& path) const { return m_nodes.at(path).inode; }
    // Made by an exclusive creation, readable and writable by its owner alone.
    bool owner_only(const std::string& path) const { return m_nodes.at(path).owner_only; }
    // The paths of the regular files, in order.
    std::vector<std::string> files() const;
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
    // Recorded as a lock.
    FileError lock_shared(int handle) override;
    FileError synchronise(int handle) override;
    // Recorded as a synchronise: the fake keeps no times.
    FileError synchronise_data(int handle) override { return synchronise(handle); }
    FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) override;
    FileError close(int handle) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override;
    FileError remove(const std::string& path) override;
    FileError synchronise_directory(const std::string& path) override;

private:
    struct Node {
        FileKind kind = FileKind::regular;
        std::vector<std::uint8_t> contents;
        FakePermission permission = FakePermission::read_write;
        bool locked_elsewhere = false;
        int locked_by = -1;
        std::set<int> shared_by;
        bool unsynchronised = false;
        std::uint64_t inode = 0;
        bool owner_only = false;
        bool refuses_entries = false;
        std::uint64_t links = 1;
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
        std::string path;
    };

    // Records the call and gives the fault planned for it, if any.
    std::optional<Fault> record(FakeOperation operation, const std::string& path, std::int64_t offset = 0,
                                std::int64_t size = 0);
    const Handle* handle_of(int handle) const;
    Node& make_node(const std::string& path, Node node);
    static std::string parent_of(const std::string& path);
    static constexpr std::uint64_t kDevice = 1;

    std::map<std::string, Node> m_nodes;
    std::map<int, Handle> m_handles;
    std::vector<Fault> m_faults;
    std::vector<FakeCall> m_calls;
    std::function<void(const FakeCall&)> m_watcher;
    std::string m_current_directory = "/";
    int m_next_handle = 3;
    std::uint64_t m_next_inode = 2;
};

} // namespace vrlx::testing
