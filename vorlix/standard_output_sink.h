// The result on standard output. When that is a terminal, only text is shown: the first
// piece that is not text stops the run before it reaches the screen.
#pragma once

#include "vorlix/output_sink.h"
#include "vorlix/terminal_text_check.h"

namespace vrlx {

class Interruption;
class StandardStreams;

class StandardOutputSink final : public OutputSink {
public:
    StandardOutputSink(StandardStreams& streams, Interruption& interruption);

    void write(std::span<const std::uint8_t> bytes) override;
    void finish() override;

private:
    StandardStreams& m_streams;
    Interruption& m_interruption;
    bool m_to_terminal;
    TerminalTextCheck m_check;
};

} // namespace vrlx
