// A journal is this run's only with the same words, pens and file.
#include "engine/journal_refusal.h"

#include "engine/journal_record.h"
#include "engine/pen_fingerprint.h"

namespace vrlx {

JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens)
{
    if (found.tool != run.tool || found.mode != run.mode || fingerprint_of(pens, found.pens.salt) != found.pens)
        return JournalMismatch::other_run;
    if (found.file.inode != run.file.inode || found.length != run.length)
        return JournalMismatch::other_file;
    return JournalMismatch::none;
}

std::optional<JournalRefusal> check_journal(Journal& journal, Journal::Found found, JournalRecord& run,
                                            const PenList& pens, CallSite site)
{
    switch (found) {
    case Journal::Found::nothing:
        return std::nullopt;
    case Journal::Found::empty:
        journal.discard(site);
        return std::nullopt;
    case Journal::Found::unusable:
        return JournalRefusal::unusable;
    case Journal::Found::unreadable:
        return JournalRefusal::unreadable;
    case Journal::Found::untrusted:
        return JournalRefusal::untrusted;
    case Journal::Found::damaged:
        return JournalRefusal::damaged;
    case Journal::Found::earlier_layout:
        return JournalRefusal::earlier_layout;
    case Journal::Found::copied:
        return JournalRefusal::copied;
    case Journal::Found::record:
        break;
    }
    switch (mismatch_between(journal.latest(), run, pens)) {
    case JournalMismatch::other_run:
        return JournalRefusal::other_run;
    case JournalMismatch::other_file:
        return JournalRefusal::other_file;
    case JournalMismatch::none:
        break;
    }
    const FileIdentity now = run.file;
    run = journal.latest();
    // Records from here on name the device the file is on now.
    run.file = now;
    return std::nullopt;
}

} // namespace vrlx
