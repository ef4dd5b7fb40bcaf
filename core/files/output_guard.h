// The host's files as a run may open them: never the file that standard output writes into
// (VRLX F 5 >> F), whose passes would encrypt the tool's own messages into the data.
#pragma once

#include "core/platform/file_identity.h"
#include "core/platform/forwarding_file_system.h"

#include <optional>

namespace vrlx {

class Terminal;

// Everything goes through to `host`, except that a file opened with the identity of
// standard output is closed again at once and refused with FileError::standard_output. The
// terminal's output is diverted to standard error first, so that the report of the refusal
// lands beside the file rather than in it. What was printed before is still held by the
// terminal (the banner, a VRLXT echo of any length), so it follows the report there; an open
// of any other file lets it go to standard output.
class OutputGuard final : public ForwardingFileSystem {
public:
    OutputGuard(FileSystem& host, Terminal& terminal);

    OpenResult open(const std::string& path, OpenOptions options) override;

private:
    Terminal& m_terminal;
    std::optional<FileIdentity> m_output;
};

} // namespace vrlx
