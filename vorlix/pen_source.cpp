// A pen file is read whole but is never large: anything past 64 KiB is no list of ten pens.
#include "vorlix/pen_source.h"

#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/pen_prompt.h"
#include "core/platform/standard_streams.h"
#include "vorlix/pen_text.h"
#include "vorlix/vorlix_failure.h"

#include <array>
#include <bit>
#include <cstdint>

namespace vrlx {

namespace {

constexpr std::size_t kLargestPenFile = std::size_t{64} * 1024;
constexpr std::string_view kStandardInputName = "standard input";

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

std::string read_whole(FileSystem& file_system, const std::string& name)
{
    const auto opened = file_system.open(name, {.access = FileAccess::read_only, .blocking = FileBlocking::blocking});
    if (opened.error != FileError::none)
        throw file_failure(name, opened.error, FileOperation::open_input);
    std::string text;
    std::array<std::uint8_t, 4096> buffer{};
    FileError error = FileError::none;
    for (;;) {
        const auto result = file_system.read_at(opened.handle, static_cast<std::int64_t>(text.size()), buffer);
        if (result.error == FileError::interrupted)
            continue;
        if (result.error != FileError::none) {
            error = result.error;
            break;
        }
        if (result.count == 0)
            break;
        text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(result.count));
        if (text.size() > kLargestPenFile)
            break;
    }
    file_system.close(opened.handle);
    if (error != FileError::none)
        throw file_failure(name, error, FileOperation::transfer, "cannot read the pens");
    return text;
}

std::string read_standard_input(StandardStreams& streams, Interruption& interruption)
{
    std::string text;
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        if (interruption.requested())
            throw VorlixFailure(kFailureInterrupted, std::string(kStandardInputName), "interrupted");
        const auto result = streams.read_input(buffer);
        if (result.error == FileError::interrupted)
            continue;
        if (result.error != FileError::none)
            throw file_failure(std::string(kStandardInputName), result.error, FileOperation::transfer,
                               "cannot read the pens");
        if (result.count == 0)
            return text;
        text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(result.count));
        if (text.size() > kLargestPenFile)
            return text;
    }
}

std::string prompt_line(PenPrompt& prompt, Interruption& interruption, std::string_view question)
{
    const auto line = prompt.read_hidden_line(question);
    if (line.end == PromptEnd::interrupted || interruption.requested())
        throw VorlixFailure(kFailureInterrupted, "pens", "interrupted");
    if (line.end == PromptEnd::no_terminal)
        throw VorlixFailure(kFailureBadPen, "pens",
                            "no terminal to ask for them; give them with --pen-file FILE (- for standard input)");
    if (line.end == PromptEnd::failed)
        throw file_failure("terminal", line.error, FileOperation::transfer, "cannot read the pens");
    if (line.end == PromptEnd::end_of_input)
        return {};
    return line.text;
}

std::string question(int number, std::string_view suffix)
{
    return "Pen " + std::to_string(number) + std::string(suffix) + ": ";
}

PenList prompt_pens(const PenRequest& request, const PenSources& sources)
{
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
        if (pens.count() == largest_count(count))
            throw too_many(std::string(file_name), count);
        pens.add(pen_from_text(line, format, pens.count() + 1));
    }
    if (pens.count() == 0)
        throw VorlixFailure(kFailureBadPen, std::string(file_name), "holds no pen");
    return pens;
}

PenList read_pens(const PenRequest& request, const PenSources& sources)
{
    if (!request.pen_file)
        return prompt_pens(request, sources);
    if (*request.pen_file == "-")
        return pens_from_file_text(read_standard_input(sources.streams, sources.interruption), kStandardInputName,
                                   request.format, request.count);
    return pens_from_file_text(read_whole(sources.file_system, *request.pen_file), *request.pen_file, request.format,
                               request.count);
}

} // namespace vrlx
