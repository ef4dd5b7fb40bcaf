// The in-memory file system.
#include "tests/support/fake_file_system.h"

#include <algorithm>

namespace vrlx::testing {

namespace {

// A permission of none matches no case and refuses every access; read_write access needs the full
// permission, not either half.
bool permits(FakePermission permission, FileAccess access)
{
    switch (access) {
    case FileAccess::read_only:
        return permission == FakePermission::read_write || permission == FakePermission::read_only;
    case FileAccess::write_only:
        return permission == FakePermission::read_write || permission == FakePermission::write_only;
    case FileAccess::read_write:
        return permission == FakePermission::read_write;
    }
    return false;
}

} // namespace

FakeFileSystem::FakeFileSystem()
{
    add_special("/", FileKind::directory);
}

// Putting a node on a path already in the tree replaces the old one, with a fresh inode and its
// lock and flags reset. Handles keep a path rather than a node, so one opened earlier then reaches
// the new node.
FakeFileSystem::Node& FakeFileSystem::make_node(const std::string& path, Node node)
{
    node.inode = m_next_inode++;
    return m_nodes[path] = std::move(node);
}

// For "/a/b" this gives "/a", for "/a" it gives "/", and the root is its own parent, which is why
// walks over parents must stop at "/" themselves. A path needs a slash, since without one it would
// come back unchanged.
std::string FakeFileSystem::parent_of(const std::string& path)
{
    const auto separator = path.find_last_of('/');
    return separator == 0 ? "/" : path.substr(0, separator);
}

// Works with add_special by mutual recursion: each asks for the parent first, so "/a/b" on an
// empty tree makes "/a" before "/a/b". It ends at the root or at the first path that exists, and
// that node keeps its inode and flags.
void FakeFileSystem::add_directory(const std::string& path)
{
    if (path == "/" || m_nodes.contains(path))
        return;
    add_special(path, FileKind::directory);
}

// A file already on the path is replaced and gets a new inode; set_contents is the call that keeps
// it. The contents given count as synchronised.
void FakeFileSystem::add_file(const std::string& path, std::vector<std::uint8_t> contents, FakePermission permission)
{
    add_directory(parent_of(path));
    Node node;
    node.contents = std::move(contents);
    node.permission = permission;
    make_node(path, std::move(node));
}

// Unlike add_directory, this replaces a node that is already there. The root is exempt from the
// parent step because it would otherwise ask for itself.
void FakeFileSystem::add_special(const std::string& path, FileKind kind)
{
    if (path != "/")
        add_directory(parent_of(path));
    Node node;
    node.kind = kind;
    make_node(path, std::move(node));
}

// The path must exist, as at() throws std::out_of_range for an unknown one. The flag is separate
// from locked_by, so closing a handle does not lift it.
void FakeFileSystem::lock_elsewhere(const std::string& path)
{
    m_nodes.at(path).locked_elsewhere = true;
}

void FakeFileSystem::refuse_entries(const std::string& directory)
{
    m_nodes.at(directory).refuses_entries = true;
}

void FakeFileSystem::set_contents(const std::string& path, std::vector<std::uint8_t> contents)
{
    m_nodes.at(path).contents = std::move(contents);
}

void FakeFileSystem::forget_handles()
{
    m_handles.clear();
    for (auto& entry : m_nodes) {
        entry.second.locked_by = -1;
        entry.second.shared_by.clear();
    }
}

std::vector<std::string> FakeFileSystem::files() const
{
    std::vector<std::string> paths;
    for (const auto& entry : m_nodes) {
        if (entry.second.kind == FileKind::regular)
            paths.push_back(entry.first);
    }
    return paths;
}

// Calls are counted from the creation of the file system, not from this plan: after three writes,
// the next one is call 4. Planning relative to the present means adding count() to the number
// wanted when no path is given.
void FakeFileSystem::fail_call(FakeOperation operation, int call, FileError error, const std::string& path)
{
    m_faults.push_back({.operation = operation, .call = call, .error = error, .path = path});
}

// Having no error is what marks a fault as a short transfer. Only read_at and write_at look at the
// count, and with the empty path the calls on all files are counted together.
void FakeFileSystem::shorten_call(FakeOperation operation, int call, std::int64_t count)
{
    m_faults.push_back({.operation = operation, .call = call, .error = std::nullopt, .count = count, .path = ""});
}

std::vector<std::string> FakeFileSystem::paths() const
{
    std::vector<std::string> paths;
    for (const auto& entry : m_nodes)
        paths.push_back(entry.first);
    return paths;
}

const std::vector<std::uint8_t>& FakeFileSystem::contents(const std::string& path) const
{
    return m_nodes.at(path).contents;
}

bool FakeFileSystem::has_unsynchronised_writes(const std::string& path) const
{
    return m_nodes.at(path).unsynchronised;
}

// Calls that failed, by plan or by a bad handle, are included, because recording comes before
// those checks.
int FakeFileSystem::count(FakeOperation operation) const
{
    return static_cast<int>(
        std::ranges::count_if(m_calls, [&](const FakeCall& call) { return call.operation == operation; }));
}

// The operations on the tree pass through here before they answer. The call is stored first, so it
// is itself part of the count compared with each fault. When several faults match, the one planned
// first wins.
std::optional<FakeFileSystem::Fault> FakeFileSystem::record(FakeOperation operation, const std::string& path,
                                                            std::int64_t offset, std::int64_t size)
{
    m_calls.push_back({.operation = operation, .path = path, .offset = offset, .size = size});
    if (m_watcher) {
        // The watcher gets a copy because it may make calls of its own, which can reallocate
        // m_calls and leave a reference into it dangling.
        const FakeCall call = m_calls.back();
        m_watcher(call);
    }
    for (const auto& fault : m_faults) {
        if (fault.operation != operation || (!fault.path.empty() && fault.path != path))
            continue;
        // With a path, only calls on that path count: for a fault on write 2 of "/a", the writes
        // "/a", "/b", "/a" fire it at the third. The test is for equality, so later calls go
        // through again.
        const auto calls = std::ranges::count_if(m_calls, [&](const FakeCall& made) {
            return made.operation == operation && (fault.path.empty() || made.path == fault.path);
        });
        if (calls == fault.call)
            return fault;
    }
    return std::nullopt;
}

// Gives null for a handle never opened or already closed. Callers then record the call with an
// empty path before they answer bad_handle.
const FakeFileSystem::Handle* FakeFileSystem::handle_of(int handle) const
{
    const auto found = m_handles.find(handle);
    return found == m_handles.end() ? nullptr : &found->second;
}

OpenResult FakeFileSystem::open(const std::string& path, OpenOptions options)
{
    // Recording comes before the lookup, so that a node the watcher adds or removes during this
    // call is taken into account, as in a race with another process.
    if (const auto fault = record(FakeOperation::open, path); fault && fault->error)
        return {.handle = -1, .error = *fault->error};
    auto found = m_nodes.find(path);
    if (found != m_nodes.end() && options.creation == FileCreation::create_exclusive)
        return {.handle = -1, .error = FileError::already_exists};
    // A missing file is made only when creation is allowed and its parent is there; parents are
    // not created here, unlike in add_file. A refusing directory blocks just new entries, so its
    // existing files still open.
    if (found == m_nodes.end()) {
        const auto parent = m_nodes.find(parent_of(path));
        if (options.creation == FileCreation::existing_only || parent == m_nodes.end())
            return {.handle = -1, .error = FileError::no_such_entry};
        if (parent->second.kind != FileKind::directory)
            return {.handle = -1, .error = FileError::not_a_directory};
        if (parent->second.refuses_entries)
            return {.handle = -1, .error = FileError::access_denied};
        Node node;
        node.owner_only = options.creation == FileCreation::create_exclusive;
        make_node(path, std::move(node));
        found = m_nodes.find(path);
    }
    const auto& node = found->second;
    if (node.kind == FileKind::directory && options.access != FileAccess::read_only)
        return {.handle = -1, .error = FileError::is_a_directory};
    // Permissions apply to regular files alone. A node made just above has read_write permission,
    // so its creator passes this check with any access.
    if (node.kind == FileKind::regular && !permits(node.permission, options.access))
        return {.handle = -1, .error = FileError::access_denied};
    // Numbers only go up and are not reused after a close, and -1 stays free to mean failure here
    // and no holder in locked_by.
    const int handle = m_next_handle++;
    m_handles[handle] = {path, options.access};
    return {.handle = handle, .error = FileError::none};
}

TransferResult FakeFileSystem::read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    const auto* open = handle_of(handle);
    // The fault is looked at before the handle, so a planned error wins over bad_handle.
    const auto fault =
        record(FakeOperation::read, open ? open->path : "", offset, static_cast<std::int64_t>(buffer.size()));
    if (fault && fault->error)
        return {.count = 0, .error = *fault->error};
    if (!open || open->access == FileAccess::write_only)
        return {.count = 0, .error = FileError::bad_handle};
    const auto& contents = m_nodes.at(open->path).contents;
    const auto size = static_cast<std::int64_t>(contents.size());
    // Ten bytes read from offset 8 into a buffer of 4 give 2. From offset 12 the difference is -2,
    // which the clamp turns into 0: the end of the file is a count of 0 without an error.
    auto count = std::clamp<std::int64_t>(size - offset, 0, static_cast<std::int64_t>(buffer.size()));
    if (fault)
        count = std::min(count, fault->count);
    // Past the end, begin() + offset would lie outside the vector, so the copy is skipped when
    // there is nothing to give.
    if (count > 0)
        std::copy_n(contents.begin() + offset, count, buffer.begin());
    return {.count = count, .error = FileError::none};
}

TransferResult FakeFileSystem::write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    const auto* open = handle_of(handle);
    const auto fault =
        record(FakeOperation::write, open ? open->path : "", offset, static_cast<std::int64_t>(bytes.size()));
    if (fault && fault->error)
        return {.count = 0, .error = *fault->error};
    if (!open || open->access == FileAccess::read_only)
        return {.count = 0, .error = FileError::bad_handle};
    auto& node = m_nodes.at(open->path);
    auto count = static_cast<std::int64_t>(bytes.size());
    if (fault)
        count = std::min(count, fault->count);
    // The end is worked out after any shortening, so the file grows only by what was transferred.
    // Eight bytes at offset 10 of a 3-byte file, cut to 4, give a size of 14, with zeros in bytes
    // 3 to 9.
    const auto end = static_cast<std::size_t>(offset + count);
    if (node.contents.size() < end)
        node.contents.resize(end);
    std::copy_n(bytes.begin(), count, node.contents.begin() + offset);
    // A transfer of no bytes does not mark the file, but it does not clear an earlier mark either.
    node.unsynchronised = node.unsynchronised || count > 0;
    return {.count = count, .error = FileError::none};
}

FileStatus FakeFileSystem::status(int handle)
{
    const auto* open = handle_of(handle);
    if (const auto fault = record(FakeOperation::status, open ? open->path : ""); fault && fault->error)
        return {.kind = FileKind::other, .error = *fault->error};
    if (!open)
        return {.kind = FileKind::other, .error = FileError::bad_handle};
    const auto& node = m_nodes.at(open->path);
    return {.kind = node.kind,
            .size = node.contents.size(),
            .device = kDevice,
            .inode = node.inode,
            .links = node.links,
            .error = FileError::none};
}

FileError FakeFileSystem::lock_exclusive(int handle)
{
    const auto* open = handle_of(handle);
    if (const auto fault = record(FakeOperation::lock, open ? open->path : ""); fault && fault->error)
        return *fault->error;
    if (!open)
        return FileError::bad_handle;
    auto& node = m_nodes.at(open->path);
    if (node.locked_elsewhere || (node.locked_by != -1 && node.locked_by != handle) ||
        std::ranges::any_of(node.shared_by, [handle](int holder) { return holder != handle; }))
        return FileError::locked_elsewhere;
    node.locked_by = handle;
    node.shared_by.erase(handle);
    return FileError::none;
}

FileError FakeFileSystem::lock_shared(int handle)
{
    const auto* open = handle_of(handle);
    if (const auto fault = record(FakeOperation::lock, open ? open->path : ""); fault && fault->error)
        return *fault->error;
    if (!open)
        return FileError::bad_handle;
    auto& node = m_nodes.at(open->path);
    if (node.locked_elsewhere || (node.locked_by != -1 && node.locked_by != handle))
        return FileError::locked_elsewhere;
    node.locked_by = -1;
    node.shared_by.insert(handle);
    return FileError::none;
}

// A planned error returns before the mark is cleared, so the file still shows unsynchronised
// writes after a failed call.
FileError FakeFileSystem::synchronise(int handle)
{
    const auto* open = handle_of(handle);
    if (const auto fault = record(FakeOperation::synchronise, open ? open->path : ""); fault && fault->error)
        return *fault->error;
    if (!open)
        return FileError::bad_handle;
    m_nodes.at(open->path).unsynchronised = false;
    return FileError::none;
}

// Leaves the unsynchronised mark as it is: starting the writeback does not count as synchronising,
// and a test can tell the two apart.
FileError FakeFileSystem::start_writeback(int handle, std::int64_t offset, std::int64_t size)
{
    const auto* open = handle_of(handle);
    if (const auto fault = record(FakeOperation::start_writeback, open ? open->path : "", offset, size);
        fault && fault->error)
        return *fault->error;
    return open ? FileError::none : FileError::bad_handle;
}

FileError FakeFileSystem::close(int handle)
{
    const auto* open = handle_of(handle);
    if (!open) {
        record(FakeOperation::close, "");
        return FileError::bad_handle;
    }
    const auto path = open->path;
    auto& node = m_nodes.at(path);
    if (node.locked_by == handle)
        node.locked_by = -1;
    node.shared_by.erase(handle);
    m_handles.erase(handle);
    // Like close(2): the handle is gone even when the call reports an error.
    if (const auto fault = record(FakeOperation::close, path); fault && fault->error)
        return *fault->error;
    return FileError::none;
}

// The tree is a flat map of full paths, so children are found by comparing parents: for "/a" the
// visitor gets "b" from "/a/b", and nothing from "/a/b/c". Names come in path order.
FileError FakeFileSystem::for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit)
{
    if (const auto fault = record(FakeOperation::for_each_entry, path); fault && fault->error)
        return *fault->error;
    const auto found = m_nodes.find(path);
    if (found == m_nodes.end())
        return FileError::no_such_entry;
    if (found->second.kind != FileKind::directory)
        return FileError::not_a_directory;
    for (const auto& entry : m_nodes) {
        // The root is left out by name, as it is its own parent and would otherwise be listed
        // inside itself.
        if (entry.first != "/" && parent_of(entry.first) == path)
            visit(std::string_view(entry.first).substr(entry.first.find_last_of('/') + 1));
    }
    return FileError::none;
}

CurrentDirectory FakeFileSystem::current_directory()
{
    if (const auto fault = record(FakeOperation::current_directory, m_current_directory); fault && fault->error)
        return {.path = {}, .error = *fault->error};
    return {.path = m_current_directory, .error = FileError::none};
}

// What decides is whether the parent directory refuses entries; the file's own permission and lock
// play no part. Directories are not removed, even empty ones.
FileError FakeFileSystem::remove(const std::string& path)
{
    if (const auto fault = record(FakeOperation::remove, path); fault && fault->error)
        return *fault->error;
    const auto found = m_nodes.find(path);
    if (found == m_nodes.end())
        return FileError::no_such_entry;
    if (found->second.kind == FileKind::directory)
        return FileError::is_a_directory;
    if (m_nodes.at(parent_of(path)).refuses_entries)
        return FileError::access_denied;
    m_nodes.erase(found);
    return FileError::none;
}

// Only checks that the path is a directory. The fake keeps no record of unsynchronised entries, so
// what a test can observe is the recorded call and its place in the order.
FileError FakeFileSystem::synchronise_directory(const std::string& path)
{
    if (const auto fault = record(FakeOperation::synchronise_directory, path); fault && fault->error)
        return *fault->error;
    const auto found = m_nodes.find(path);
    if (found == m_nodes.end())
        return FileError::no_such_entry;
    return found->second.kind == FileKind::directory ? FileError::none : FileError::not_a_directory;
}

} // namespace vrlx::testing
