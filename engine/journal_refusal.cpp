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
    case Journal::Found::untrusted:
        return JournalRefusal::untrusted;
    case Journal::Found::damaged:
        return JournalRefusal::damaged;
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

std::string untrusted_journal_text(const Journal& journal)
{
    const std::string name = journal.shown_name();
    if (journal.writable_by_others())
        return "The journal " + name + " may be written by other users, so it is not trusted.";
    return "The journal " + name + " belongs to " + journal.owner_name() + ", not to this file's owner or to you.";
}

std::string untrusted_journal_advice(const Journal& journal)
{
    if (journal.writable_by_others())
        return "Check it, and delete it if its run is not to be finished; it belongs to " + journal.owner_name() + ".";
    return "Its owner or root can finish the run it records, or delete it to give the run up.";
}

void refuse_journal(Console& console, JournalRefusal why, const Journal& journal, CallSite site)
{
    const std::string name = journal.shown_name();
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
    case JournalRefusal::unusable:
        console.print_text(name + " beside this file cannot be read as a journal.", LineEnd::with);
        console.print_text("Delete it or move it away to work on this file.", LineEnd::with);
        break;
    case JournalRefusal::untrusted:
        console.print_text(untrusted_journal_text(journal), LineEnd::with);
        console.print_text(untrusted_journal_advice(journal), LineEnd::with);
        break;
    case JournalRefusal::damaged:
        console.print_text("The journal " + name + " is damaged: it holds no whole record, but a run had begun.",
                           LineEnd::with);
        console.print_text("The file may be part rewritten; delete the journal only if the file is as it should be.",
                           LineEnd::with);
        break;
    case JournalRefusal::unbound:
        console.print_text("This file has other names (hard links), and its file system keeps no extended attributes",
                           LineEnd::with);
        console.print_text("to lead a run through them to the journal; rewrite a copy with one name instead.",
                           LineEnd::with);
        break;
    }
    throw RunTimeFailure(kFailurePermissionDenied, site);
}

} // namespace vrlx
