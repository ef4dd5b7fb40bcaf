// A journal that is not this run's: left by another command line, describing a file that has
// changed since, or not a journal at all. The run is refused before it writes anything.
#pragma once

#include "core/failures/call_site.h"
#include "engine/journal.h"

#include <optional>

namespace vrlx {

class PenList;

enum class JournalMismatch { none, other_run, other_file };

// Whether `found`, the latest record of an interrupted run, belongs to the run that `run`
// describes (tool, mode, file, length) with `pens`, in any order. The file is the same when
// its inode is: a file system mounted again may come back under another device number, and
// what the file holds is checked sector by sector before a resume writes anything.
JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens);

// unusable: not a journal at all; unreadable: reading it failed (an I/O error), so it may
// still hold a run's records; untrusted: another user's, or one others may write; damaged: no
// whole record, though one was durable once, or not as its run leaves it; unbound: the file
// has other names and its file system cannot lead them to the journal; earlier_layout: left
// by a build that wrote an earlier layout, which this one does not read; copied: the file
// names the journal of another file's unfinished run; overtaken: the file was rewritten past
// the journal's latest record (an older journal put back, or its newest record damaged after
// its zone was written).
enum class JournalRefusal {
    other_run,
    other_file,
    unusable,
    unreadable,
    untrusted,
    damaged,
    unbound,
    earlier_layout,
    copied,
    overtaken,
};

// What `found`, from journal.look(), means for the run `run` describes: a refusal, or nothing,
// and then `run` is the record to go on from when there is one. An empty journal is removed.
std::optional<JournalRefusal> check_journal(Journal& journal, Journal::Found found, JournalRecord& run,
                                            const PenList& pens, CallSite site = CallSite::current());

} // namespace vrlx
