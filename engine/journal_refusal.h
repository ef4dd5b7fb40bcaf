// A journal that is not this run's: left by another command line, describing a file that has
// changed since, or not a journal at all. The run is refused before it writes anything, with
// lines that say which journal it is and how to finish or give up the run it records.
#pragma once

#include "core/failures/call_site.h"
#include "engine/journal.h"

#include <optional>
#include <string>

namespace vrlx {

class Console;
class PenList;

enum class JournalMismatch { none, other_run, other_file };

// Whether `found`, the latest record of an interrupted run, belongs to the run that `run`
// describes (tool, mode, file, length) with `pens`, in any order. The file is the same when
// its inode is: a file system mounted again may come back under another device number, and
// what the file holds is checked sector by sector before a resume writes anything.
JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens);

enum class JournalRefusal { other_run, other_file, unusable, untrusted, damaged, unbound };

// What `found`, from journal.look(), means for the run `run` describes: a refusal, or nothing,
// and then `run` is the record to go on from when there is one. An empty journal is removed.
std::optional<JournalRefusal> check_journal(Journal& journal, Journal::Found found, JournalRecord& run,
                                            const PenList& pens, CallSite site = CallSite::current());

// The two lines that say whose an untrusted journal is and who can deal with it.
std::string untrusted_journal_text(const Journal& journal);
std::string untrusted_journal_advice(const Journal& journal);

// Prints why and raises 70 ("Permission denied"), as for a file another run holds.
[[noreturn]] void refuse_journal(Console& console, JournalRefusal why, const Journal& journal,
                                 CallSite site = CallSite::current());

} // namespace vrlx
