// Paths are made absolute against /work, the fake's current directory.
#include "tests/vorlix/fake_host.h"

#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "tests/support/cipher_reference.h"
#include "vorlix/vorlix.h"

#include <algorithm>
#include <cstdio>

namespace vrlx::testing {

// Keeps a tree of files in maps and answers the file, output and stream interfaces from it, next
// to scripted streams and a scripted prompt that a host passes to run_vorlix. File paths go
// through absolute() before a lookup, so "out/x" and "/work/out/x" are one entry. Opening stores
// the absolute path under a new handle number, and later calls look the contents up by that path
// again. Calls on output files are logged in order, and tests inject failures into writes and
// syncs.
Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

namespace {

std::vector<float> pens_of(const std::vector<std::string>& words)
{
    std::vector<float> pens;
    for (const auto& word : words)
        pens.push_back(to_single(read_number(word + " ")));
    return pens;
}

} // namespace

Bytes legacy_binary(Bytes bytes, const std::vector<std::string>& pens)
{
    reference_byte_passes(bytes, pens_of(pens));
    return bytes;
}

Bytes legacy_text(Bytes bytes, const std::vector<std::string>& pens, TextMode mode)
{
    reference_text_passes(bytes, pens_of(pens), mode);
    return bytes;
}

FakeFiles::FakeFiles()
{
    // Lookups use absolute paths while add_directory stores its argument unchanged, so a directory
    // has to be added as "/work/out", not "out".
    m_directories = {"/", "/work"};
}

std::string FakeFiles::absolute(const std::string& path) const
{
    // An unnamed file's key is in no directory.
    if (path.starts_with("("))
        return path;
    std::string result = path.starts_with("/") ? path : "/work/" + path;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    // "./name" and "dir/./name" as the host would see them.
    for (auto found = result.find("/./"); found != std::string::npos; found = result.find("/./"))
        result.erase(found, 2);
    if (result.ends_with("/."))
        result.resize(result.size() - 2);
    return result.empty() ? "/" : result;
}

std::vector<std::string> FakeFiles::names_in(const std::string& directory) const
{
    // The root already ends in a slash; adding another would give "//", which no stored path
    // starts with.
    const std::string prefix = absolute(directory) == "/" ? "/" : absolute(directory) + "/";
    std::vector<std::string> names;
    for (const auto& [path, contents] : m_files) {
        // A further slash after the prefix means the file lies in a subdirectory. Only m_files is
        // walked, so subdirectories, links and devices are not listed.
        if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
            names.push_back(path.substr(prefix.size()));
    }
    return names;
}

// Follows links first, so the handle refers to the target. An exclusive create is logged even when
// it then fails because the file exists.
OpenResult FakeFiles::open(const std::string& path, OpenOptions options)
{
    const std::string full = absolute(resolve_links(path).path);
    if (m_directories.contains(full)) {
        if (options.creation == FileCreation::create_exclusive)
            return {.handle = -1, .error = FileError::already_exists};
        // Numbers count up from 10 and are not reused, so at() throws on the number of a closed
        // handle instead of reaching another file.
        m_handles[m_next_handle] = {full};
        return {.handle = m_next_handle++, .error = FileError::none};
    }
    if (options.creation == FileCreation::create_exclusive) {
        m_log.push_back("create " + full);
        if (m_files.contains(full))
            return {.handle = -1, .error = FileError::already_exists};
        m_files[full] = {};
    }
    if (!m_files.contains(full))
        return {.handle = -1, .error = FileError::no_such_entry};
    m_handles[m_next_handle] = {full};
    return {.handle = m_next_handle++, .error = FileError::none};
}

// A read at or past the end gives a count of 0 without an error, and one that crosses the end is
// cut short: 10 bytes, offset 8 and a buffer of 4 give 2. A handle on a directory has no entry in
// m_files, so at() throws.
TransferResult FakeFiles::read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    const auto& contents = m_files.at(m_handles.at(handle).path);
    if (offset >= static_cast<std::int64_t>(contents.size()))
        return {.count = 0, .error = FileError::none};
    const auto count = std::min<std::size_t>(buffer.size(), contents.size() - static_cast<std::size_t>(offset));
    std::copy_n(contents.begin() + offset, count, buffer.begin());
    return {.count = static_cast<std::int64_t>(count), .error = FileError::none};
}

// Grows the file before copying, which fills a gap with zeros: 2 bytes at offset 5 of a 3-byte
// file make it 7 long, with bytes 3 and 4 zero. These writes are neither logged nor counted for
// fail_write.
TransferResult FakeFiles::write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    auto& contents = m_files.at(m_handles.at(handle).path);
    if (contents.size() < static_cast<std::size_t>(offset) + bytes.size())
        contents.resize(static_cast<std::size_t>(offset) + bytes.size());
    std::copy(bytes.begin(), bytes.end(), contents.begin() + offset);
    return {.count = static_cast<std::int64_t>(bytes.size()), .error = FileError::none};
}

FileStatus FakeFiles::status(int handle)
{
    const auto& path = m_handles.at(handle).path;
    if (m_directories.contains(path))
        return {.kind = FileKind::directory, .size = 0, .error = FileError::none};
    return {.kind = FileKind::regular, .size = m_files.at(path).size(), .error = FileError::none};
}

// The attempt is logged even when it fails, and an error set by fail_synchronise comes back on
// each call, not just once.
FileError FakeFiles::synchronise(int handle)
{
    m_log.push_back("sync " + m_handles.at(handle).path);
    return m_synchronise_error;
}

FileError FakeFiles::close(int handle)
{
    // An unnamed file goes with its handle; linked, it lives on under its name.
    if (const auto found = m_handles.find(handle); found != m_handles.end() && found->second.path.starts_with("("))
        m_files.erase(found->second.path);
    m_handles.erase(handle);
    return FileError::none;
}

FileError FakeFiles::for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit)
{
    if (!m_directories.contains(absolute(path)))
        return FileError::no_such_entry;
    // names_in returns its own list, so the visitor may add or remove files during the walk.
    for (const auto& name : names_in(path))
        visit(name);
    return FileError::none;
}

// Unlike open, this does not follow links: a link at the path counts as existing, even if its
// target is missing. The parent must be a known directory; for "/work/out/x" that is "/work/out",
// and for "/x", where the slash is at 0, it is the root.
CreateResult FakeFiles::create_exclusive(const std::string& path, std::uint32_t permissions)
{
    const std::string full = absolute(path);
    m_log.push_back("create " + full);
    if (m_files.contains(full) || m_directories.contains(full) || m_links.contains(full))
        return {.handle = -1, .already_exists = true, .error = FileError::other};
    const auto slash = full.find_last_of('/');
    if (!m_directories.contains(slash == 0 ? "/" : full.substr(0, slash)))
        return {.handle = -1, .already_exists = false, .error = FileError::no_such_entry};
    m_files[full] = {};
    // Kept apart from m_permissions so that a later set_permissions cannot hide the bits the file
    // was created with.
    m_created_permissions[full] = permissions;
    m_handles[m_next_handle] = {full};
    return {.handle = m_next_handle++, .already_exists = false, .error = FileError::none};
}

CreateResult FakeFiles::create_unnamed(const std::string& directory, std::uint32_t permissions)
{
    if (!unnamed_files)
        return {.handle = -1, .already_exists = false, .error = FileError::unsupported};
    if (!m_directories.contains(absolute(directory)))
        return {.handle = -1, .already_exists = false, .error = FileError::no_such_entry};
    // A key no directory lists.
    const std::string key = "(unnamed " + std::to_string(m_next_handle) + ")";
    m_log.push_back("create-unnamed " + absolute(directory) + " " + key);
    m_files[key] = {};
    m_created_permissions[key] = permissions;
    m_handles[m_next_handle] = {key};
    return {.handle = m_next_handle++, .already_exists = false, .error = FileError::none};
}

RenameResult FakeFiles::link_into_place(int handle, const std::string& path)
{
    const std::string target = absolute(path);
    const std::string& key = m_handles.at(handle).path;
    m_log.push_back("link " + target);
    if (m_files.contains(target) || m_links.contains(target))
        return {.target_exists = true, .error = FileError::other};
    m_files[target] = m_files.at(key);
    m_permissions[target] = m_permissions.contains(key) ? m_permissions.at(key) : 0644;
    return {};
}

bool FakeFiles::remove_abandoned(const std::string& path)
{
    const std::string full = absolute(path);
    const bool held =
        std::ranges::any_of(m_handles, [&](const auto& open_file) { return open_file.second.path == full; });
    if (held || !m_files.contains(full))
        return false;
    m_log.push_back("remove-abandoned " + full);
    m_files.erase(full);
    return true;
}

FileError FakeFiles::set_permissions(int handle, std::uint32_t permissions)
{
    const auto& path = m_handles.at(handle).path;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", permissions);
    m_log.push_back("chmod " + path + " " + mode);
    m_permissions[path] = permissions;
    return FileError::none;
}

// Appends to whatever the path holds, device or file. The call is logged and counted before the
// failure check, so a failing write shows in the log but adds no bytes.
FileError FakeFiles::write_all(int handle, std::span<const std::uint8_t> bytes)
{
    auto& open_file = m_handles.at(handle);
    m_log.push_back("write " + open_file.path);
    ++m_writes;
    // The count runs over all handles and must match exactly, so with fail_write(2, error) the
    // second call fails and the third goes through.
    if (m_failing_write && m_failing_write->first == m_writes)
        return m_failing_write->second;
    auto& contents = m_devices.contains(open_file.path) ? m_devices.at(open_file.path) : m_files.at(open_file.path);
    contents.insert(contents.end(), bytes.begin(), bytes.end());
    return FileError::none;
}

RenameResult FakeFiles::rename(const std::string& from, const std::string& to, Replacing replacing)
{
    const std::string source = absolute(from);
    const std::string target = absolute(to);
    m_log.push_back("rename " + source + " " + target);
    if (replacing == Replacing::refused && m_files.contains(target))
        return {.target_exists = true, .error = FileError::other};
    // The contents move to the new path, but handles opened on the old one keep its name, so they
    // have to be finished with before the rename.
    m_files[target] = m_files.at(source);
    m_files.erase(source);
    // Only add_file and set_permissions fill m_permissions. A file made by create_exclusive and
    // never changed afterwards gets 0644 here, whatever bits it was created with.
    m_permissions[target] = m_permissions.contains(source) ? m_permissions.at(source) : 0644;
    m_permissions.erase(source);
    m_links.erase(target); // a rename replaces a link, never what it points to
    return {};
}

FileError FakeFiles::remove(const std::string& path)
{
    m_log.push_back("remove " + absolute(path));
    return m_files.erase(absolute(path)) == 1 ? FileError::none : FileError::no_such_entry;
}

FileError FakeFiles::synchronise_directory(const std::string& path)
{
    m_log.push_back("sync-dir " + absolute(path));
    return FileError::none;
}

PathStatus FakeFiles::status(const std::string& path)
{
    const auto resolved = resolve_links(path);
    if (resolved.error != FileError::none)
        return {.kind = PathKind::other, .error = resolved.error};
    // The identity below is hashed from the resolved path, so a link and its target report the
    // same device and inode.
    const std::string full = absolute(resolved.path);
    // The identity is the path's place in the map: one file per path.
    const auto identity = static_cast<std::uint64_t>(std::hash<std::string>{}(full));
    if (m_directories.contains(full))
        return {.kind = PathKind::directory, .device = 1, .inode = identity, .error = FileError::none};
    if (m_files.contains(full)) {
        const auto permissions = m_permissions.contains(full) ? m_permissions.at(full) : 0644;
        return {.kind = PathKind::regular, .device = 1, .inode = identity, .permissions = permissions};
    }
    if (m_devices.contains(full))
        return {.kind = PathKind::other, .device = 1, .inode = identity, .permissions = 0666};
    if (m_links.contains(full))
        return {.kind = PathKind::dangling_link};
    return {};
}

// Looks up the whole path only, so a link among the parent directories is not followed. A path
// that is no link comes back absolute. After 40 links it gives up, which is how two links pointing
// at each other end as symlink_loop.
ResolvedPath FakeFiles::resolve_links(const std::string& path)
{
    std::string current = absolute(path);
    for (int followed = 0; followed < 40; ++followed) {
        const auto link = m_links.find(current);
        if (link == m_links.end())
            return {.path = current};
        // A relative target starts from the link's own directory: "/work/out/a" pointing to "b"
        // keeps "/work/out/" and becomes "/work/out/b".
        current =
            absolute(link->second.starts_with("/") ? link->second
                                                   : current.substr(0, current.find_last_of('/') + 1) + link->second);
    }
    return {.path = path, .error = FileError::symlink_loop};
}

// Opens devices only; a regular file is reported as no_such_entry.
OpenResult FakeFiles::open_existing_for_writing(const std::string& path)
{
    const std::string full = absolute(resolve_links(path).path);
    if (!m_devices.contains(full))
        return {.handle = -1, .error = FileError::no_such_entry};
    m_handles[m_next_handle] = {full};
    return {.handle = m_next_handle++, .error = FileError::none};
}

OpenResult FakeFiles::open_stream(const std::string& path)
{
    return open(resolve_links(path).path, {.access = FileAccess::read_only});
}

TransferResult FakeFiles::read_next(int handle, std::span<std::uint8_t> buffer)
{
    // Descriptors given by add_descriptor are tried before opened handles. The binding is a
    // reference, so adding to done moves the stored position for the next read.
    if (const auto descriptor = m_descriptors.find(handle); descriptor != m_descriptors.end()) {
        auto& [bytes, done] = descriptor->second;
        const std::size_t count = std::min(buffer.size(), bytes.size() - done);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), count, buffer.begin());
        done += count;
        return {.count = static_cast<std::int64_t>(count), .error = FileError::none};
    }
    if (!m_handles.contains(handle))
        return {.count = 0, .error = FileError::bad_handle};
    auto& open_file = m_handles.at(handle);
    // The position belongs to the handle, so two handles on one file read independently of each
    // other.
    const auto result = read_at(handle, open_file.read_at, buffer);
    open_file.read_at += result.count;
    return result;
}

bool FakeStreams::is_terminal(StandardStream stream)
{
    switch (stream) {
    case StandardStream::input:
        return input_terminal;
    case StandardStream::output:
        return output_terminal;
    case StandardStream::error:
        return error_terminal;
    }
    return false;
}

TransferResult FakeStreams::read_input(std::span<std::uint8_t> buffer)
{
    // Once the input is used up the count is 0, which reads as the end. A test may append to input
    // between reads but must not shorten it below m_read, because the subtraction is unsigned.
    const std::size_t count = std::min(buffer.size(), input.size() - m_read);
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(m_read), count, buffer.begin());
    m_read += count;
    return {.count = static_cast<std::int64_t>(count), .error = FileError::none};
}

StreamWrite FakeStreams::write_output(std::span<const std::uint8_t> bytes)
{
    output.append(bytes.begin(), bytes.end());
    return {.count = bytes.size()};
}

PromptedLine FakePrompt::read_hidden_line(std::string_view prompt)
{
    // Recorded before the checks, so a test also sees questions that got no answer.
    questions.emplace_back(prompt);
    if (!terminal)
        return {.text = {}, .end = PromptEnd::no_terminal};
    // Interruption takes effect only when the answers have run out; until then they are handed out
    // in order.
    if (answers.empty())
        return {.text = {}, .end = interrupted ? PromptEnd::interrupted : PromptEnd::end_of_input};
    PromptedLine line{.text = answers.front()};
    answers.pop_front();
    return line;
}

// The same files object stands behind three interfaces, so a file renamed through one can be read
// through the others at once. Files, log and write count carry over from one run to the next on
// the same host.
int FakeHost::run(std::vector<std::string> arguments)
{
    VorlixPlatform platform{
        .arguments = std::move(arguments),
        .file_system = files,
        .output_files = files,
        .streams = streams,
        .stream_files = files,
        .prompt = prompt,
        .interruption = interruption,
        .clock = clock,
        .worker_count = 4,
    };
    return run_vorlix(platform);
}

} // namespace vrlx::testing
