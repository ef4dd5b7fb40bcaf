// A reader that went away (a pager closed early) ends the run quietly, as it ends the
// host's own filters.
#include "vorlix/standard_output_sink.h"

#include "core/platform/interruption.h"
#include "core/platform/standard_streams.h"
#include "vorlix/vorlix_failure.h"

namespace vrlx {

namespace {

constexpr std::string_view kName = "standard output";

VorlixFailure not_text()
{
    return VorlixFailure(kFailureRefusedOutput, std::string(kName),
                         "is a terminal and the result is not text; use -o FILE or redirect it");
}

} // namespace

StandardOutputSink::StandardOutputSink(StandardStreams& streams, Interruption& interruption)
    : m_streams(streams)
    , m_interruption(interruption)
    , m_to_terminal(streams.is_terminal(StandardStream::output))
{
}

void StandardOutputSink::write(std::span<const std::uint8_t> bytes)
{
    if (m_to_terminal && !m_check.accepts(bytes))
        throw not_text();
    auto written = m_streams.write_output(bytes);
    // A signal that asked for nothing (a stopped and resumed run) only continues the write.
    while (written.error == FileError::interrupted && !m_interruption.requested()) {
        bytes = bytes.subspan(written.count);
        written = m_streams.write_output(bytes);
    }
    if (written.error == FileError::interrupted)
        throw VorlixFailure(kFailureInterrupted, std::string(kName), "interrupted");
    if (written.reader_gone)
        throw VorlixFailure(kFailureRefusedOutput, std::string(kName), "");
    if (written.error != FileError::none)
        throw file_failure(std::string(kName), written.error, FileOperation::transfer, "cannot write");
}

void StandardOutputSink::finish()
{
    if (m_to_terminal && !m_check.complete())
        throw not_text();
}

} // namespace vrlx
