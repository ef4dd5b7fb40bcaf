// A new file that appears whole or not at all: the bytes go to a temporary file beside it,
// which is made durable and only then renamed to the final name, never over an existing file
// unless replacing was allowed. Until finish() succeeds the final name is untouched, and a
// failure or an early end removes the temporary file. The temporary file has the final
// file's permissions from the start, so private bytes are never readable by others.
#pragma once

#include "core/platform/output_files.h"
#include "vorlix/output_sink.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vrlx {

class AtomicFile final : public OutputSink {
public:
    // Creates the temporary file at once, with exactly `permissions` when given (else as a
    // shell redirection would); raises VorlixFailure when it cannot.
    AtomicFile(OutputFiles& files, std::string path, Replacing replacing,
               std::optional<std::uint32_t> permissions = std::nullopt);
    ~AtomicFile() override; // removes the temporary file unless finished
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::span<const std::uint8_t> bytes) override;
    // fsync, close, rename to the final name, fsync of the directory.
    void finish() override;

private:
    void discard() noexcept;

    OutputFiles& m_files;
    std::string m_path;
    std::string m_temporary;
    Replacing m_replacing;
    int m_handle = -1;
    bool m_finished = false;
};

// The directory part of `path` ("." for a bare name) and the name after it.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);

} // namespace vrlx
