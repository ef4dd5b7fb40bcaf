// A pen file is read whole but is never large: anything past 64 KiB is no list of ten pens.
#include "vorlix/pen_source.h"

#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/pen_prompt.h"
#include "core/platform/standard_streams.h"
#include "core/platform/stream_files.h"
#include "vorlix/pen_text.h"
#include "vorlix/vorlix_failure.h"

#include <array>
#include <bit>
#include <cstdint>
#include <functional>

namespace vrlx {

namespace {

// In bytes, 65536. A text of exactly this size is still accepted; one byte more is refused by
// pens_from_file_text.
constexpr std::size_t kLargestPenFile = std::size_t{64} * 1024;
constexpr std::string_view kStandardInputName = "standard input";

// The one limit for both ways in: it ends the questions of prompt_pens and makes
// pens_from_file_text refuse a further pen.
int largest_count(PenCount count)
{
    return count == PenCount::exactly_one ? 1 : PenList::kCapacity;
}

VorlixFailure too_many(std::string subject, PenCount count)
{
    if (count == PenCount::exactly_one)
        return VorlixFailure(kFailureBadPen, std::move(subject),
                             "holds more than one pen; the search works for one pen only");
    return VorlixFailure(kFailureBadPen, std::move(subject), "holds more than ten pens; the formats take one to ten");
}

// Front to back, so that a pipe, a FIFO or a terminal serves as well as a regular file.
std::string read_stream(const std::function<TransferResult(std::span<std::uint8_t>)>& read_next,
                        const std::string& name, Interruption& interruption)
{
    std::string text;
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const auto result = read_next(buffer);
        // Asked before the result is judged, so a read that a stop request broke off ends the run
        // here, and bytes that came with the request are dropped. Without a request, an
        // interrupted read is tried again.
        if (interruption.requested())
            throw VorlixFailure(kFailureInterrupted, name, "interrupted");
        if (result.error == FileError::interrupted)
            continue;
        if (result.error != FileError::none)
            throw file_failure(name, result.error, FileOperation::transfer, "cannot read the pens");
        if (result.count == 0)
            return text;
        text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(result.count));
        // The oversized text is returned, not refused, because pens_from_file_text makes that
        // refusal for every source. Stopping here bounds what an endless stream can fill: at most
        // 65536 + 4096 = 69632 bytes are held.
        if (text.size() > kLargestPenFile)
            return text;
    }
}

std::string read_pen_file(StreamFiles& files, const std::string& name, Interruption& interruption)
{
    OpenResult opened = files.open_stream(name);
    // Opening a FIFO can wait for its writer, and a signal can break off that wait. The open is
    // repeated until it gives another result or a stop is requested.
    while (opened.error == FileError::interrupted && !interruption.requested())
        opened = files.open_stream(name);
    // Still interrupted after the loop means that a stop was requested, since nothing else ends
    // the loop with this error.
    if (opened.error == FileError::interrupted)
        throw VorlixFailure(kFailureInterrupted, name, "interrupted");
    if (opened.error != FileError::none)
        throw file_failure(name, opened.error, FileOperation::open_input);
    // The stream is closed on both ways out, and the handler takes every exception, so that
    // neither an interruption nor a failed read leaves it open.
    try {
        std::string text = read_stream(
            [&](std::span<std::uint8_t> buffer) { return files.read_next(opened.handle, buffer); }, name, interruption);
        files.close_stream(opened.handle);
        return text;
    } catch (...) {
        files.close_stream(opened.handle);
        throw;
    }
}

std::string prompt_line(PenPrompt& prompt, Interruption& interruption, std::string_view question)
{
    const auto line = prompt.read_hidden_line(question);
    // A request to stop counts even when a whole line was read, and the line is then dropped.
    if (line.end == PromptEnd::interrupted || interruption.requested()) {
        // The prompt's line is left open; the message belongs on a line of its own.
        prompt.tell("\n");
        throw VorlixFailure(kFailureInterrupted, "pens", "interrupted", FailureKind::cancelled);
    }
    if (line.end == PromptEnd::no_terminal)
        throw VorlixFailure(kFailureBadPen, "pens",
                            "no terminal to ask for them; give them with --pen-file FILE (- for standard input)");
    if (line.end == PromptEnd::failed)
        throw file_failure("terminal", line.error, FileOperation::transfer, "cannot read the pens");
    // The end of input is handed back as an empty line, so in prompt_pens it ends a list that has
    // pens, and gives "none given" when there is none yet.
    if (line.end == PromptEnd::end_of_input)
        return {};
    return line.text;
}

std::string question(int number, std::string_view suffix)
{
    return "Pen " + std::to_string(number) + std::string(suffix) + ": ";
}

// The list is one stretch at the terminal, so that lines typed ahead wait to be read.
class PromptedList {
public:
    explicit PromptedList(PenPrompt& prompt) : m_prompt(prompt) {}
    ~PromptedList() { m_prompt.finish_lines(); }
    PromptedList(const PromptedList&) = delete;
    PromptedList& operator=(const PromptedList&) = delete;

private:
    PenPrompt& m_prompt;
};

PenList prompt_pens(const PenRequest& request, const PenSources& sources)
{
    const PromptedList list(sources.prompt);
    PenList pens;
    const int largest = largest_count(request.count);
    if (largest == 1)
        sources.prompt.tell("Enter the pen (it is not shown).\n");
    else
        sources.prompt.tell("Enter the pens, one per line (they are not shown); an empty line ends the list.\n");
    while (pens.count() < largest) {
        const std::string line = prompt_line(sources.prompt, sources.interruption, question(pens.count() + 1, ""));
        if (trimmed_pen_line(line).empty()) {
            if (pens.count() > 0)
                break;
            throw VorlixFailure(kFailureBadPen, "pens", "none given");
        }
        pens.add(pen_from_text(line, request.format, pens.count() + 1));
    }
    if (request.confirmation == Confirmation::none)
        return pens;

    sources.prompt.tell("Enter them again, to make sure.\n");
    for (int index = 0; index < pens.count(); ++index) {
        const std::string line = prompt_line(sources.prompt, sources.interruption, question(index + 1, " again"));
        // Two texts that give the same single give the same key stream: they match.
        const float again = pen_from_text(line, request.format, index + 1);
        if (std::bit_cast<std::uint32_t>(again) != std::bit_cast<std::uint32_t>(pens.pens()[index]))
            throw VorlixFailure(kFailureBadPen, "pens", "the second list differs from the first; nothing was written");
    }
    return pens;
}

} // namespace

bool reads_as_a_pen(std::string_view word)
{
    return word.find_first_of("0123456789") != std::string_view::npos &&
           word.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
}

PenList pens_from_file_text(std::string_view text, std::string_view file_name, CipherFormat format, PenCount count)
{
    if (text.size() > kLargestPenFile)
        throw VorlixFailure(kFailureBadPen, std::string(file_name), "is larger than a pen file can be (64 KiB)");
    PenList pens;
    bool ended = false;
    int line_number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still taken. After "12" and its newline nothing is
        // left, so the closing newline does not count as an empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        if (trimmed_pen_line(line).empty()) {
            ended = true;
            continue;
        }
        if (ended)
            throw VorlixFailure(kFailureBadPen, std::string(file_name),
                                "line " + std::to_string(line_number) +
                                    ": a pen after the empty line that ends the list");
        // Tested before the line is parsed, so one pen too many is reported as such even if its
        // text is no number.
        if (pens.count() == largest_count(count))
            throw too_many(std::string(file_name), count);
        pens.add(pen_from_text(line, format, pens.count() + 1));
    }
    // Covers an empty text and one made up of empty lines.
    if (pens.count() == 0)
        throw VorlixFailure(kFailureBadPen, std::string(file_name), "holds no pen");
    return pens;
}

// Picks one source: a descriptor goes before a pen file, and with neither the terminal is asked.
// The confirmation applies to the terminal alone; the other sources are read once and share the
// parsing of pens_from_file_text.
PenList read_pens(const PenRequest& request, const PenSources& sources)
{
    // The descriptor was open before the run, so it is read as it stands and, unlike a pen file,
    // neither opened nor closed here.
    if (request.pen_descriptor) {
        const std::string name = "descriptor " + std::to_string(*request.pen_descriptor);
        const int descriptor = *request.pen_descriptor;
        const std::string text = read_stream(
            [&](std::span<std::uint8_t> buffer) { return sources.stream_files.read_next(descriptor, buffer); }, name,
            sources.interruption);
        return pens_from_file_text(text, name, request.format, request.count);
    }
    if (!request.pen_file)
        return prompt_pens(request, sources);
    if (*request.pen_file == "-") {
        const std::string name(kStandardInputName);
        const std::string text =
            read_stream([&](std::span<std::uint8_t> buffer) { return sources.streams.read_input(buffer); }, name,
                        sources.interruption);
        return pens_from_file_text(text, name, request.format, request.count);
    }
    // The file has been read and closed again before the parsing of its text begins.
    return pens_from_file_text(read_pen_file(sources.stream_files, *request.pen_file, sources.interruption),
                               *request.pen_file, request.format, request.count);
}

} // namespace vrlx
