// The refusal's lines name the journal as it stands beside the file and what to do with it.
#include "engine/journal_refusal.h"

#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "engine/journal.h"
#include "engine/journal_record.h"

#include <string>

namespace vrlx {

JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens)
{
    if (found.tool != run.tool || found.mode != run.mode || fingerprint_of(pens, found.pens.salt) != found.pens)
        return JournalMismatch::other_run;
    if (found.file != run.file || found.length != run.length)
        return JournalMismatch::other_file;
    return JournalMismatch::none;
}

void refuse_journal(Console& console, JournalRefusal why, const Journal& journal, CallSite site)
{
    const std::string name(journal.name());
    switch (why) {
    case JournalRefusal::other_run: {
        const auto& found = journal.latest();
        const std::string command = found.mode.empty() ? found.tool : found.tool + " " + found.mode;
        console.print_text("This file has an unfinished run of " + command + ", recorded in " + name, LineEnd::with);
        console.print_text("Finish it with that command and its pens, or delete the journal to give it up.",
                           LineEnd::with);
        break;
    }
    case JournalRefusal::other_file:
        console.print_text("The journal " + name + " does not fit this file: it changed after the run stopped.",
                           LineEnd::with);
        console.print_text("The run cannot be finished; delete the journal if the file is as it should be.",
                           LineEnd::with);
        break;
    case JournalRefusal::earlier_layout:
        console.print_text(name + " beside this file was left by an earlier version of the tools,", LineEnd::with);
        console.print_text("which this one does not read: finish the run with that version, or delete the journal.",
                           LineEnd::with);
        break;
    case JournalRefusal::unusable:
        console.print_text(name + " beside this file cannot be read as a journal.", LineEnd::with);
        console.print_text("Delete it or move it away to work on this file.", LineEnd::with);
        break;
    }
    throw RunTimeFailure(kFailurePermissionDenied, site);
}

} // namespace vrlx
