// Standard output and the keyboard, as the tools see them: the console writes through this,
// the failure report writes and reads a key through it. The host implementation lives in
// platform/posix; tests use an in-memory fake.
#pragma once

#include "core/platform/file_identity.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace vrlx {

struct TerminalSize {
    int columns = 80;
    int rows = 25;
};

class Terminal {
public:
    virtual ~Terminal() = default;

    virtual bool output_is_terminal() = 0;
    virtual bool input_is_terminal() = 0;
    // The size of the terminal on standard output, when it can be read.
    virtual std::optional<TerminalSize> size() = 0;
    // The regular file that standard output writes into, when it is one.
    virtual std::optional<FileIdentity> output_file() = 0;
    // From now on what is meant for standard output goes to standard error instead, or
    // nowhere when standard error writes into the same file: standard output turned out to
    // be the data file.
    virtual void divert_output_to_error() = 0;
    // A host whose standard output is a regular file holds what is written until a file the
    // run opened has turned out not to be that file, or until the end: output however long
    // (VRLXT's echo of a long command tail) then never reaches the data file before the
    // check. This lets it go; a host that holds nothing has nothing to do.
    virtual void release_output() {}

    // Writes every byte to standard output. Never throws: after the first failed write (a
    // closed pipe, a vanished terminal) all further output is dropped, because printing must
    // never stop the work on the file.
    virtual void write_output(std::string_view bytes) = 0;

    virtual void pause(std::chrono::milliseconds duration) = 0;
    virtual void discard_pending_input() = 0;
    // Waits for one key, without echo; the terminal's settings are restored afterwards.
    virtual void read_key_without_echo() = 0;

    // A monotonic clock, so that screen refreshes can be rate-limited and tested.
    virtual std::chrono::steady_clock::time_point now() = 0;
};

} // namespace vrlx
