// The engine sweeps the file once through BlockFile and prints the glyphs of every pass; the
// glyphs go to a terminal that only counts them, which drives the progress bar. BlockFile
// names the file through SingleFileSystem, so host names stay as they are; the journal is
// named from the host's own path, so it is the one the legacy tools keep for that file.
//
// The journal records the run as the legacy tool of the format would: VRLX for the binary
// format both ways (encrypt and decrypt are one operation there), VRLXT E or D for the text
// format. So a run stopped under vorlix or under the legacy tool is finished by either, with
// the same pens, and refused to any other command line.
#include "vorlix/in_place.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/platform/terminal.h"
#include "engine/file_rewrite.h"
#include "engine/journal.h"
#include "engine/journal_refusal.h"
#include "engine/pass_engine.h"
#include "engine/pen_fingerprint.h"
#include "engine/progress_glyphs.h"
#include "vorlix/cipher_choice.h"
#include "vorlix/progress_bar.h"
#include "vorlix/single_file_system.h"
#include "vorlix/vorlix_failure.h"

#include <algorithm>
#include <memory>

namespace vrlx {

namespace {

// Redirected output, so the console hands over the glyph bytes as they are.
class GlyphCounter final : public Terminal {
public:
    GlyphCounter(ProgressBar& progress, std::uint64_t length) : m_progress(progress), m_length(length) {}

    bool output_is_terminal() override { return false; }
    bool input_is_terminal() override { return false; }
    std::optional<TerminalSize> size() override { return std::nullopt; }
    std::optional<FileIdentity> output_file() override { return std::nullopt; }
    void divert_output_to_error() override {}
    void write_output(std::string_view bytes) override
    {
        for (const char byte : bytes) {
            if (byte == static_cast<char>(kEvenBlockGlyph) || byte == static_cast<char>(kOddBlockGlyph))
                m_progress.advance(ProgressGlyphs::kBlockSize);
            else if (byte == static_cast<char>(kTailGlyph))
                m_progress.advance(m_length % ProgressGlyphs::kBlockSize);
        }
    }
    void pause(std::chrono::milliseconds) override {}
    void discard_pending_input() override {}
    void read_key_without_echo() override {}
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

private:
    ProgressBar& m_progress;
    std::uint64_t m_length;
};

RunKind kind_of(CipherFormat format, Direction direction)
{
    if (format == CipherFormat::binary)
        return {.tool = "VRLX", .mode = ""};
    return {.tool = "VRLXT", .mode = direction == Direction::encrypt ? "E" : "D"};
}

// The command lines that finish the run a journal records, in both programs' words.
std::string commands_finishing(const JournalRecord& record)
{
    if (record.tool == "VRLX")
        return "VRLX (or vorlix encrypt --in-place)";
    if (record.tool == "VRLXT" && record.mode == "E")
        return "VRLXT E (or vorlix encrypt --text --in-place)";
    if (record.tool == "VRLXT" && record.mode == "D")
        return "VRLXT D (or vorlix decrypt --text --in-place)";
    return record.tool + " " + record.mode;
}

[[noreturn]] void refuse(const std::string& path, JournalRefusal why, const Journal& journal)
{
    const std::string name(journal.name());
    switch (why) {
    case JournalRefusal::other_run:
        throw VorlixFailure(kFailurePermissionDenied, path,
                            "has an unfinished run of " + commands_finishing(journal.latest()) + ", recorded in " +
                                name + "; finish it with that command and its pens, or delete " + name +
                                " to give it up");
    case JournalRefusal::other_file:
        throw VorlixFailure(kFailurePermissionDenied, path,
                            "the journal " + name +
                                " does not fit this file, which changed after the run stopped; the run cannot be "
                                "finished: delete " +
                                name + " if the file is as it should be");
    case JournalRefusal::earlier_layout:
        throw VorlixFailure(kFailurePermissionDenied, path,
                            name +
                                " beside it was left by an earlier version of the tools, which this one does not "
                                "read; finish the run with that version, or delete " +
                                name + " to give it up");
    case JournalRefusal::unusable:
        break;
    }
    throw VorlixFailure(kFailurePermissionDenied, path,
                        name + " beside it cannot be read as a journal; delete it or move it away");
}

// The journal takes its directory from the part of the path before the last '/'.
std::string with_directory(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

} // namespace

void rewrite_in_place(FileSystem& file_system, const std::string& path, const PenList& pens, CipherFormat format,
                      Direction direction, ProgressBar& progress, Interruption& termination)
{
    constexpr int kFileNumber = 1;
    SingleFileSystem single(file_system, path);
    BlockFile files(single);
    try {
        files.open_binary(SingleFileSystem::kLegacyName, kFileNumber);
        const RunKind kind = kind_of(format, direction);
        JournalRecord run;
        run.tool = kind.tool;
        run.mode = kind.mode;
        run.file = files.identity(kFileNumber);
        run.length = files.length(kFileNumber);
        SweepSizes sizes;
        run.zone_size = sizes.zone;
        run.stretch_size = sizes.stretch;

        // Nothing is written before the journal is known to be absent or this run's own.
        Journal journal(file_system, with_directory(path));
        const Journal::Found found = journal.look();
        if (found == Journal::Found::unusable)
            refuse(path, JournalRefusal::unusable, journal);
        if (found == Journal::Found::earlier_layout)
            refuse(path, JournalRefusal::earlier_layout, journal);
        if (found == Journal::Found::record) {
            switch (mismatch_between(journal.latest(), run, pens)) {
            case JournalMismatch::other_run:
                refuse(path, JournalRefusal::other_run, journal);
            case JournalMismatch::other_file:
                refuse(path, JournalRefusal::other_file, journal);
            case JournalMismatch::none:
                break;
            }
            run = journal.latest();
        }
        if (found == Journal::Found::empty)
            journal.discard();

        const auto transform = make_stretch_transform(format, direction, pens);
        GlyphCounter counter(progress, run.length);
        Console console(counter);
        // A run goes on in the zones it started with.
        sizes.zone = static_cast<std::size_t>(run.zone_size);
        sizes.stretch = static_cast<std::size_t>(std::min(run.stretch_size, run.zone_size));
        PassEngine engine(files, console, sizes);
        if (found == Journal::Found::record) {
            engine.record_in(journal, run, termination);
            if (!engine.resume(kFileNumber, *transform))
                refuse(path, JournalRefusal::other_file, journal);
            journal.adopt();
        } else if (run.length > 0 && files.writable(kFileNumber)) {
            run.pens = fingerprint_of(pens, fresh_salt());
            // A directory that refuses the journal leaves the run without crash safety.
            if (journal.create())
                engine.record_in(journal, run, termination);
        }

        progress.start(path, run.length * static_cast<std::uint64_t>(pens.count()));
        if (engine.run_passes(kFileNumber, pens, *transform) == SweepEnd::interrupted) {
            files.close_all();
            throw VorlixFailure(kFailureInterrupted, path, "interrupted; run the same command again to finish",
                                FailureKind::interrupted);
        }
        console.flush();
        if (journal.active())
            journal.remove();
        files.close_all();
        progress.finish();
    } catch (const VorlixFailure&) {
        throw;
    } catch (const RunTimeFailure& failure) {
        throw VorlixFailure(failure.number(), path, std::string(failure.message()));
    }
}

} // namespace vrlx
