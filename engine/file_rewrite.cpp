// Nothing of the file is written before the journal beside it has been found to be absent or
// this run's own, so every refusal and every failure up to the first pass leaves the file and
// the journal as they were.
#include "engine/file_rewrite.h"

#include "core/failures/run_time_failure.h"
#include "core/files/data_file.h"
#include "core/keys/pen_list.h"
#include "engine/journal.h"
#include "engine/pen_fingerprint.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vrlx {

namespace {

[[noreturn]] void refuse(RewriteObserver& observer, JournalFinding finding, const Journal& journal)
{
    const JournalRefusal refusal = refusal_of(finding, journal);
    observer.refused(refusal);
    throw RunTimeFailure(refusal.failure);
}

} // namespace

SweepEnd rewrite_file(FileSystem& file_system, DataFile& data, RunKind kind, const PenList& pens,
                      StretchTransform& transform, Interruption& interruption, RewriteObserver& observer,
                      SweepSizes sizes)
{
    JournalRecord run;
    run.tool = kind.tool();
    run.mode = kind.mode();
    run.file = data.identity();
    run.length = data.length();
    run.zone_size = sizes.zone_for(run.length);
    run.stretch_size = sizes.stretch;

    Journal journal(file_system, data.host_path(), data.host_handle());
    const JournalFinding found = check_journal(journal, journal.look(), run, pens);
    if (is_refusal(found))
        refuse(observer, found, journal);

    // A run goes on in the zones it started with.
    sizes.zone = static_cast<std::size_t>(run.zone_size);
    sizes.stretch = static_cast<std::size_t>(std::min(run.stretch_size, run.zone_size));
    std::optional<PassEngine> engine;
    if (found == JournalFinding::record) {
        // No crash leaves the zone after the latest record written; only a journal not as
        // the run left it does.
        if (rewritten_past(data, journal.latest(), sizes.stretch))
            refuse(observer, JournalFinding::overtaken, journal);
        std::optional<ResumePoint> resume = ResumePoint::find(data, journal.window(), sizes, transform);
        if (!resume)
            refuse(observer, JournalFinding::other_file, journal);
        journal.adopt();
        engine.emplace(data, sizes, journal, std::move(*resume), interruption);
    } else if (run.length > 0 && data.writable()) {
        // A file that opened read-only fails at its first write, with nothing to finish; a
        // directory that refuses the journal leaves the run without crash safety.
        run.pens = fingerprint_of(pens, fresh_salt());
        const Journal::Created created = journal.create();
        if (created == Journal::Created::unbound)
            refuse(observer, JournalFinding::unbound, journal);
        if (created == Journal::Created::journal)
            engine.emplace(data, sizes, journal, run, interruption);
        else
            observer.unjournalled();
    }
    if (!engine)
        engine.emplace(data, sizes);

    observer.started(run.length);
    if (engine->run_passes(transform, observer) == SweepEnd::interrupted) {
        observer.stopped();
        data.close();
        return SweepEnd::interrupted;
    }
    // A failure up to the journal's removal keeps the journal, whose last record says the
    // whole file is done, so the same run then finishes with no change. The file is still
    // open when the end is told, so that an observer may read it as it is now.
    data.make_durable();
    observer.finished();
    try {
        if (journal.active())
            journal.remove();
        data.close();
    } catch (const RunTimeFailure& failure) {
        data.close_quietly();
        observer.failed_after_end(failure);
    }
    return SweepEnd::finished;
}

} // namespace vrlx
