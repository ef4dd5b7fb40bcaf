// The legacy tools get their pens as the shortest text that reads back to the same single.
#include "tests/e2e/front_end_run.h"

#include "binary_tool/binary_tool.h"
#include "core/keys/pen_list.h"
#include "core/platform/clock.h"
#include "core/platform/platform.h"
#include "core/platform/standard_streams.h"
#include "legacy/legacy_rewrite.h"
#include "tests/support/cipher_reference.h"
#include "tests/support/fake_terminal.h"
#include "text_tool/text_tool.h"
#include "vorlix/in_place.h"
#include "vorlix/progress_bar.h"
#include "vorlix/vorlix_failure.h"

#include <charconv>

namespace vrlx::testing {

namespace {

class SilentStreams final : public StandardStreams {
public:
    bool is_terminal(StandardStream) override { return false; }
    std::optional<int> error_columns() override { return std::nullopt; }
    std::optional<StandardInputFile> input_file() override { return std::nullopt; }
    std::optional<FileIdentity> file_behind(StandardStream) override { return std::nullopt; }
    TransferResult read_input(std::span<std::uint8_t>) override { return {}; }
    StreamWrite write_output(std::span<const std::uint8_t> bytes) override { return {.count = bytes.size()}; }
    void write_error(std::string_view text) override { error += text; }

    std::string error;
};

// Only the text tool takes a mode word, and it has to come first. For the binary format and pens 5
// and 17.25 the result is data.bin, 5, 17.25.
std::vector<std::string> legacy_arguments(const RewriteCommand& command)
{
    std::vector<std::string> arguments;
    if (command.kind.format == CipherFormat::text)
        arguments.emplace_back(command.kind.mode());
    arguments.emplace_back("data.bin");
    for (const float pen : command.pens) {
        char text[32];
        // to_chars writes no terminating null, so the string is built from both ends of what was
        // written. The shortest form of any float fits in 32 characters, which is why the error
        // code is not looked at.
        const auto end = std::to_chars(std::begin(text), std::end(text), pen).ptr;
        arguments.emplace_back(text, end);
    }
    return arguments;
}

FrontEndRun run_legacy(FileSystem& file_system, const RewriteCommand& command, Interruption& interruption)
{
    FakeTerminal terminal;
    Platform platform{legacy_arguments(command), file_system, terminal, interruption};
    const int status = command.kind.format == CipherFormat::binary ? run_binary_tool(platform, command.sizes)
                                                                   : run_text_tool(platform, command.sizes);
    return {status, terminal.output};
}

FrontEndRun run_vorlix(FileSystem& file_system, const RewriteCommand& command, Interruption& termination)
{
    PenList pens;
    for (const float pen : command.pens)
        pens.add(*pen_for_run(command.kind.format, pen));
    SilentStreams streams;
    SteadyClock clock;
    ProgressBar progress(streams, clock, Quietness::quiet);
    try {
        const FoundFile file = check_rewritable(file_system, kDataPath);
        // The first piece read back, as a decrypt reads it to judge the result.
        rewrite_in_place(
            file_system, file, kDataPath, pens, command.kind, progress, streams, termination,
            [](std::span<const std::uint8_t>) { return false; }, command.sizes);
        return {0, streams.error};
    } catch (const VorlixFailure& failure) {
        const int status = failure.kind() == FailureKind::interrupted ? kExitInterrupted : 1;
        return {status, streams.error + "vorlix: " + failure.subject() + ": " + failure.detail()};
    }
}

bool legacy_ended(const FrontEndRun& run)
{
    return run.output.find("\xEA\xEA") != std::string::npos;
}

bool vorlix_ended(const FrontEndRun& run)
{
    return run.status == 0;
}

bool legacy_reported(const FrontEndRun& run)
{
    // VRLXT reports a failed check of the file in its own words.
    return run.output.find(" module VRLX") != std::string::npos ||
           run.output.find("unpardonable error # ") != std::string::npos ||
           run.output.find("Vorlix can't find DATA.BIN") != std::string::npos;
}

// The subject has to be the data file itself: a message that begins with the journal's path does
// not count as a report.
bool vorlix_reported(const FrontEndRun& run)
{
    return run.output.starts_with("vorlix: " + kDataPath + ": ");
}

int legacy_status(int number)
{
    return number;
}

int vorlix_status(int)
{
    return 1;
}

} // namespace

// One set of functions serves both legacy tools, because run_legacy picks the tool from the
// command. The format given here sets only the name shown, so it should be that of the commands
// run later.
std::vector<FrontEnd> front_ends_for(CipherFormat format)
{
    return {
        {format == CipherFormat::binary ? "VRLX" : "VRLXT", run_legacy, legacy_ended, legacy_reported, legacy_status},
        {"vorlix --in-place", run_vorlix, vorlix_ended, vorlix_reported, vorlix_status}};
}

// Works on its own copy of the bytes, so a caller can still compare with the original.
Bytes passes_one_by_one(const RewriteCommand& command, Bytes bytes)
{
    std::vector<float> pens;
    for (const float pen : command.pens)
        pens.push_back(*pen_for_run(command.kind.format, pen));
    if (command.kind.format == CipherFormat::binary)
        reference_byte_passes(bytes, pens);
    else
        reference_text_passes(bytes, pens,
                              command.kind.direction == Direction::encrypt ? TextMode::encrypt : TextMode::decrypt);
    return bytes;
}

} // namespace vrlx::testing
