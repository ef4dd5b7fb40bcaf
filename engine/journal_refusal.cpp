// A journal is this run's only with the same words, pens and file.
#include "engine/journal_refusal.h"

#include "engine/journal_record.h"
#include "engine/pen_fingerprint.h"

namespace vrlx {

JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens)
{
    if (found.tool != run.tool || found.mode != run.mode || fingerprint_of(pens, found.pens.salt) != found.pens)
        return JournalMismatch::other_run;
    if (found.file != run.file || found.length != run.length)
        return JournalMismatch::other_file;
    return JournalMismatch::none;
}

} // namespace vrlx
