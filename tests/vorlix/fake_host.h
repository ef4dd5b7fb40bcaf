// In-memory services for run_vorlix: one tree of files behind both FileSystem and
// OutputFiles, standard streams with chosen terminals, a prompt that answers from a list, an
// interruption that can be asked for, and a clock that moves only when told.
#pragma once

#include "core/platform/clock.h"
#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/output_files.h"
#include "core/platform/pen_prompt.h"
#include "core/platform/standard_streams.h"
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

class FakeFiles final : public PlainHost, public OutputFiles {
public:
    FakeFiles(); // with the directory "/work" as the current one

    void add_directory(const std::string& path) { m_directories.insert(path); }
    void add_file(const std::string& path, Bytes contents) { m_files[absolute(path)] = std::move(contents); }
    bool exists(const std::string& path) const { return m_files.contains(absolute(path)); }
    const Bytes& contents(const std::string& path) const { return m_files.at(absolute(path)); }
    // Every file under the directory, by name.
    std::vector<std::string> names_in(const std::string& directory) const;
    int open_handles() const { return static_cast<int>(m_handles.size()); }

    // The `call`-th write_all (from 1) fails with `error` after writing nothing.
    void fail_write(int call, FileError error) { m_failing_write = {call, error}; }
    void fail_synchronise(FileError error) { m_synchronise_error = error; }
    // Names of the calls made, in order: "create PATH", "write PATH", "sync PATH",
    // "rename FROM TO", "sync-dir PATH", "remove PATH".
    const std::vector<std::string>& log() const { return m_log; }

    // FileSystem
    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override;
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    FileStatus status(int handle) override;
    FileError lock_exclusive(int) override { return FileError::none; }
    FileError synchronise(int handle) override;
    FileError synchronise_data(int handle) override { return synchronise(handle); }
    FileError start_writeback(int, std::int64_t, std::int64_t) override { return FileError::none; }
    FileError close(int handle) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override { return {.path = "/work", .error = FileError::none}; }

    // OutputFiles
    CreateResult create_exclusive(const std::string& path) override;
    FileError write_all(int handle, std::span<const std::uint8_t> bytes) override;
    RenameResult rename(const std::string& from, const std::string& to, Replacing replacing) override;
    FileError remove(const std::string& path) override;
    FileError synchronise_directory(const std::string& path) override;
    PathStatus status(const std::string& path) override;

private:
    struct Handle {
        std::string path;
        std::int64_t append_at = 0;
    };
    std::string absolute(const std::string& path) const;

    std::map<std::string, Bytes> m_files;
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
    std::optional<int> error_columns() override { return 80; }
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
    std::vector<std::string> questions;
    std::string told;

    PromptedLine read_hidden_line(std::string_view prompt) override;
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
