// A journal that is not this run's: left by another command line, describing a file that has
// changed since, or not a journal at all. The run is refused before it writes anything, with
// lines that say which journal it is and how to finish or give up the run it records.
#pragma once

#include "core/failures/call_site.h"

namespace vrlx {

class Console;
class Journal;
class PenList;
struct JournalRecord;

enum class JournalMismatch { none, other_run, other_file };

// Whether `found`, the latest record of an interrupted run, belongs to the run that `run`
// describes (tool, mode, file, length) with `pens`, in any order.
JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens);

enum class JournalRefusal { other_run, other_file, unusable, earlier_layout };

// Prints why and raises 70 ("Permission denied"), as for a file another run holds.
[[noreturn]] void refuse_journal(Console& console, JournalRefusal why, const Journal& journal,
                                 CallSite site = CallSite::current());

} // namespace vrlx
