// In-memory services for run_vorlix: one tree of files behind FileSystem, OutputFiles and
// StreamFiles, with links, modes and devices; standard streams with chosen terminals, a prompt that answers from a
// list, an interruption that can be asked for, and a clock that moves only when told.
#pragma once

#include "ciphers/text_cipher.h"
#include "core/platform/clock.h"
#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/output_files.h"
#include "core/platform/pen_prompt.h"
#include "core/platform/standard_streams.h"
#include "core/platform/stream_files.h"
#include "tests/support/plain_host.h"
#include "vorlix/vorlix_platform.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vrlx::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text);
std::string text_of(const Bytes& bytes);

// What the legacy tools make of `bytes` with these pen words: pass after pass, one key value
// a byte.
Bytes legacy_binary(Bytes bytes, const std::vector<std::string>& pens);
Bytes legacy_text(Bytes bytes, const std::vector<std::string>& pens, TextMode mode);

class FakeFiles final : public PlainHost, public OutputFiles, public StreamFiles {
public:
    FakeFiles(); // with the directory "/work" as the current one

    void add_directory(const std::string& path) { m_directories.insert(path); }
    void add_file(const std::string& path, Bytes contents, std::uint32_t permissions = 0644)
    {
        m_files[absolute(path)] = std::move(contents);
        m_permissions[absolute(path)] = permissions;
    }
    // A symbolic link; `target` relative to the link's directory unless it starts with '/'.
    void add_link(const std::string& path, const std::string& target) { m_links[absolute(path)] = target; }
    // Something that is not a regular file, which keeps every byte written into it.
    void add_device(const std::string& path) { m_devices[absolute(path)]; }
    const Bytes& device_bytes(const std::string& path) const { return m_devices.at(absolute(path)); }
    // A descriptor the program was started with, holding these bytes.
    void add_descriptor(int descriptor, std::string bytes) { m_descriptors[descriptor] = {std::move(bytes), 0}; }
    bool exists(const std::string& path) const { return m_files.contains(absolute(path)); }
    bool is_link(const std::string& path) const { return m_links.contains(absolute(path)); }
    const Bytes& contents(const std::string& path) const { return m_files.at(absolute(path)); }
    std::uint32_t permissions(const std::string& path) const { return m_permissions.at(absolute(path)); }
    // The bits a file was created with, before any set_permissions.
    std::uint32_t created_permissions(const std::string& path) const
    {
        return m_created_permissions.at(absolute(path));
    }
    // Every file under the directory, by name.
    std::vector<std::string> names_in(const std::string& directory) const;
    int open_handles() const { return static_cast<int>(m_handles.size()); }

    // Whether create_unnamed makes files without a name; unsupported otherwise.
    bool unnamed_files = false;

    // The `call`-th write_all (from 1) fails with `error` after writing nothing.
    void fail_write(int call, FileError error) { m_failing_write = {call, error}; }
    void fail_synchronise(FileError error) { m_synchronise_error = error; }
    // Names of the calls made, in order: "create PATH", "create-unnamed DIRECTORY KEY" (KEY
    // the unnamed file's PATH in the other lines and in contents()), "chmod PATH MODE"
    // (octal), "write PATH", "sync PATH", "link PATH", "rename FROM TO", "sync-dir PATH",
    // "remove PATH", "remove-abandoned PATH". Only a create-unnamed that made a file is logged.
    const std::vector<std::string>& log() const { return m_log; }

    // FileSystem
    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override;
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    FileStatus status(int handle) override;
    FileError lock_exclusive(int) override { return FileError::none; }
    FileError lock_shared(int) override { return FileError::none; }
    FileError synchronise(int handle) override;
    FileError synchronise_data(int handle) override { return synchronise(handle); }
    FileError start_writeback(int, std::int64_t, std::int64_t) override { return FileError::none; }
    FileError close(int handle) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override { return {.path = "/work", .error = FileError::none}; }

    // OutputFiles
    CreateResult create_exclusive(const std::string& path, std::uint32_t permissions) override;
    CreateResult create_unnamed(const std::string& directory, std::uint32_t permissions) override;
    RenameResult link_into_place(int handle, const std::string& path) override;
    // Any file that no handle is open on: the fake keeps no times.
    bool remove_abandoned(const std::string& path) override;
    FileError set_permissions(int handle, std::uint32_t permissions) override;
    FileError write_all(int handle, std::span<const std::uint8_t> bytes) override;
    RenameResult rename(const std::string& from, const std::string& to, Replacing replacing) override;
    FileError remove(const std::string& path) override;
    FileError synchronise_directory(const std::string& path) override;
    PathStatus status(const std::string& path) override;
    ResolvedPath resolve_links(const std::string& path) override;
    OpenResult open_existing_for_writing(const std::string& path) override;

    // StreamFiles
    OpenResult open_stream(const std::string& path) override;
    TransferResult read_next(int handle, std::span<std::uint8_t> buffer) override;
    void close_stream(int handle) override { close(handle); }

private:
    struct Handle {
        std::string path;
        std::int64_t append_at = 0;
        std::int64_t read_at = 0;
    };
    std::string absolute(const std::string& path) const;

    std::map<std::string, Bytes> m_files;
    std::map<std::string, std::uint32_t> m_permissions;
    std::map<std::string, std::uint32_t> m_created_permissions;
    std::map<std::string, std::string> m_links;
    std::map<std::string, Bytes> m_devices;
    std::map<int, std::pair<std::string, std::size_t>> m_descriptors;
    std::set<std::string> m_directories;
    std::map<int, Handle> m_handles;
    std::vector<std::string> m_log;
    std::optional<std::pair<int, FileError>> m_failing_write;
    int m_writes = 0;
    FileError m_synchronise_error = FileError::none;
    int m_next_handle = 10;
};

class FakeStreams final : public StandardStreams {
public:
    std::string input;
    std::string output;
    std::string error;
    bool input_terminal = false;
    bool output_terminal = false;
    bool error_terminal = false;

    bool is_terminal(StandardStream stream) override;
    int error_width = 80;
    std::optional<int> error_columns() override { return error_width; }
    std::optional<StandardInputFile> input_file() override { return std::nullopt; }
    std::optional<FileIdentity> file_behind(StandardStream) override { return std::nullopt; }
    TransferResult read_input(std::span<std::uint8_t> buffer) override;
    StreamWrite write_output(std::span<const std::uint8_t> bytes) override;
    void write_error(std::string_view text) override { error += text; }

private:
    std::size_t m_read = 0;
};

class FakePrompt final : public PenPrompt {
public:
    std::deque<std::string> answers; // then end of input
    bool terminal = true;
    bool interrupted = false; // Ctrl-C once the answers are used up
    std::vector<std::string> questions;
    std::string told;
    int lists_finished = 0;

    PromptedLine read_hidden_line(std::string_view prompt) override;
    void finish_lines() override { ++lists_finished; }
    void tell(std::string_view text) override { told += text; }
};

class FakeInterruption final : public Interruption {
public:
    bool asked = false;
    bool requested() override { return asked; }
};

class FakeClock final : public Clock {
public:
    std::chrono::steady_clock::time_point time{};
    std::chrono::steady_clock::time_point now() override { return time; }
};

// Everything at once, with a platform over it for run_vorlix.
struct FakeHost {
    FakeFiles files;
    FakeStreams streams;
    FakePrompt prompt;
    FakeInterruption interruption;
    FakeClock clock;

    int run(std::vector<std::string> arguments);
};

} // namespace vrlx::testing
