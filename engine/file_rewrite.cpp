// Nothing of the file is written before the journal beside it has been found to be absent or
// this run's own, so every refusal and every failure up to the first pass leaves the file and
// the journal as they were.
#include "engine/file_rewrite.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/platform/platform.h"
#include "core/tool/build_identity.h"
#include "core/tool/pen_list.h"
#include "core/tool/program_end.h"
#include "engine/journal.h"
#include "engine/journal_refusal.h"
#include "engine/pen_fingerprint.h"
#include "engine/progress_glyphs.h"

#include <algorithm>
#include <string>

namespace vrlx {

namespace {

constexpr std::string_view kInterrupted = "Interrupted. The same command line finishes the run.";

} // namespace

SweepSizes sweep_sizes(const Platform& platform)
{
    SweepSizes sizes;
    if (platform.zone_size != 0)
        sizes.zone = platform.zone_size;
    if (platform.stretch_size != 0)
        sizes.stretch = platform.stretch_size;
    sizes.threaded = platform.threaded_sweep;
    return sizes;
}

int rewrite_file(Console& console, BlockFile& files, Platform& platform, std::string_view file_name,
                 const FoundFile& file, RunKind kind, const PenList& pens,
                 std::span<const std::string_view> notice_block, StretchTransform& transform, SweepSizes sizes)
{
    constexpr int kFileNumber = 1;
    files.reopen_binary(file, kFileNumber);
    JournalRecord run;
    run.tool = kind.tool;
    run.mode = kind.mode;
    run.file = files.identity(kFileNumber);
    run.length = files.length(kFileNumber);
    run.zone_size = sizes.zone;
    run.stretch_size = sizes.stretch;

    Journal journal(platform.file_system, files.host_path(kFileNumber));
    const Journal::Found found = journal.look();
    if (found == Journal::Found::unusable)
        refuse_journal(console, JournalRefusal::unusable, journal);
    if (found == Journal::Found::earlier_layout)
        refuse_journal(console, JournalRefusal::earlier_layout, journal);
    if (found == Journal::Found::record) {
        switch (mismatch_between(journal.latest(), run, pens)) {
        case JournalMismatch::other_run:
            refuse_journal(console, JournalRefusal::other_run, journal);
        case JournalMismatch::other_file:
            refuse_journal(console, JournalRefusal::other_file, journal);
        case JournalMismatch::none:
            break;
        }
        run = journal.latest();
    }
    if (found == Journal::Found::empty)
        journal.discard();

    // A run goes on in the zones it started with.
    sizes.zone = static_cast<std::size_t>(run.zone_size);
    sizes.stretch = static_cast<std::size_t>(std::min(run.stretch_size, run.zone_size));
    PassEngine engine(files, console, sizes);
    if (found == Journal::Found::record) {
        engine.record_in(journal, run, platform.interruption);
        if (!engine.resume(kFileNumber, transform))
            refuse_journal(console, JournalRefusal::other_file, journal);
        journal.adopt();
    } else if (run.length > 0 && files.writable(kFileNumber)) {
        // A file that opened read-only fails at its first write, with nothing to finish.
        run.pens = fingerprint_of(pens, fresh_salt());
        if (journal.create())
            engine.record_in(journal, run, platform.interruption);
    }

    print_lines(console, notice_block);
    console.print_text("Busy flipping bits in file ", LineEnd::without);
    console.print_text(file_name, LineEnd::without);
    console.print_glyph(kProgressStartGlyph);

    if (engine.run_passes(kFileNumber, pens, transform) == SweepEnd::interrupted) {
        console.print_text("", LineEnd::with);
        console.print_text(kInterrupted, LineEnd::with);
        files.close_all();
        return kExitInterrupted;
    }
    if (!journal.active()) {
        files.close_all();
        console.print_text(std::string(2, static_cast<char>(kProgressEndGlyph)), LineEnd::with);
        return kExitNormal;
    }
    // Every byte is durable by now. The end is shown before the journal goes, so that a run
    // whose end was not shown is always one that the same command line finishes; the file is
    // closed before, so that a run whose close fails keeps the journal that says it is done.
    console.print_text(std::string(2, static_cast<char>(kProgressEndGlyph)), LineEnd::with);
    console.flush();
    files.close_all();
    journal.remove();
    return kExitNormal;
}

} // namespace vrlx
