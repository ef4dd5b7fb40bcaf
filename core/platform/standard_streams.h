// Standard input, output and error as a filter program sees them: bytes in, bytes out, each
// write reporting its failure, and whether each stream is a terminal. The POSIX
// implementation lives in platform/posix; tests use an in-memory fake.
#pragma once

#include "core/platform/file_identity.h"
#include "core/platform/file_system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrlx {

enum class StandardStream { input, output, error };

struct StreamWrite {
    std::size_t count = 0; // written before the error, if any
    FileError error = FileError::none;
    // The reader went away (a closed pipe): a reason to stop, not to complain.
    bool reader_gone = false;
};

// Standard input redirected from a regular file: a handle on it for the host's FileSystem, which
// stays the streams', and a name that leads to the file.
struct StandardInputFile {
    int handle = -1;
    std::string path;
};

class StandardStreams {
public:
    virtual ~StandardStreams() = default;

    virtual bool is_terminal(StandardStream stream) = 0;
    // The column count of the terminal on standard error, when it is one.
    virtual std::optional<int> error_columns() = 0;

    // Nothing when standard input is no regular file (a terminal, a pipe, a device).
    virtual std::optional<StandardInputFile> input_file() = 0;
    // The regular file a stream reads or writes (`> F`, `2>> F`, `1<> F`); nothing for any other.
    virtual std::optional<FileIdentity> file_behind(StandardStream stream) = 0;
    // One call's worth: `count` 0 at the end of the input.
    virtual TransferResult read_input(std::span<std::uint8_t> buffer) = 0;
    // Every byte, or the error that stopped it and how many were written before it.
    virtual StreamWrite write_output(std::span<const std::uint8_t> bytes) = 0;
    // Messages and the progress line; a failure here is dropped, since nothing could report it.
    virtual void write_error(std::string_view text) = 0;
};

} // namespace vrlx
