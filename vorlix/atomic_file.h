// A new file that appears whole or not at all. The bytes go to a file without a name in the
// final file's directory, which is made durable and only then linked in under the final name;
// where the file system has no such files, to a hidden temporary file beside it, renamed
// instead. Never over an existing file unless replacing was allowed. Until finish() succeeds
// the final name is untouched, and a failure or an early end leaves nothing; a kill that
// gives no chance to clean up leaves at most a hidden temporary file, which the next run
// into that directory removes (remove_leftovers). The new file has the final file's
// permissions from the start, so private bytes are never readable by others.
#pragma once

#include "core/platform/output_files.h"
#include "vorlix/output_sink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrlx {

class FileSystem;

class AtomicFile final : public OutputSink {
public:
    // Creates the new file at once, with exactly `permissions` when given (else as a shell
    // redirection would); raises VorlixFailure when it cannot.
    AtomicFile(OutputFiles& files, std::string path, Replacing replacing,
               std::optional<std::uint32_t> permissions = std::nullopt);
    ~AtomicFile() override; // removes what it made unless finished
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::span<const std::uint8_t> bytes) override;
    // fsync, the final name given (link or rename), close, fsync of the directory.
    void finish() override;

private:
    void create_named(std::optional<std::uint32_t> permissions);
    void give_permissions(std::optional<std::uint32_t> permissions);
    // The unnamed file's name, through a hidden one when the final name may be replaced.
    RenameResult link_unnamed();
    void discard() noexcept;

    OutputFiles& m_files;
    std::string m_path;
    std::string m_temporary; // empty while the file has no name
    Replacing m_replacing;
    int m_handle = -1;
    bool m_finished = false;
};

// Removes the hidden temporary files that runs stopped without a chance to clean up (kill -9,
// a crash, a power failure) left in `directory`, and gives their names. Only vorlix's own
// names, only those that no live run holds.
std::vector<std::string> remove_leftovers(FileSystem& file_system, OutputFiles& files, const std::string& directory);

// The directory part of `path` ("." for a bare name) and the name after it.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);

} // namespace vrlx
