// The result written straight into something that is not a regular file, a device or a
// FIFO, as a shell redirection writes it: nothing to create, rename or replace, so it
// cannot appear whole or not at all.
#pragma once

#include "vorlix/output_sink.h"

#include <string>

namespace vrlx {

class Interruption;
class OutputFiles;

class DirectOutput final : public OutputSink {
public:
    // Opens `path` at once (a FIFO waits for its reader); raises VorlixFailure when it cannot.
    DirectOutput(OutputFiles& files, std::string path, Interruption& interruption);
    ~DirectOutput() override;
    DirectOutput(const DirectOutput&) = delete;
    DirectOutput& operator=(const DirectOutput&) = delete;

    void write(std::span<const std::uint8_t> bytes) override;
    void finish() override;

private:
    OutputFiles& m_files;
    std::string m_path;
    int m_handle = -1;
};

} // namespace vrlx
