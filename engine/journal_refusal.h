// A journal that is not this run's: left by another command line, describing a file that has
// changed since, or not a journal at all. The run is refused before it writes anything.
#pragma once

namespace vrlx {

class PenList;
struct JournalRecord;

enum class JournalMismatch { none, other_run, other_file };

// Whether `found`, the latest record of an interrupted run, belongs to the run that `run`
// describes (tool, mode, file, length) with `pens`, in any order.
JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens);

enum class JournalRefusal { other_run, other_file, unusable };

} // namespace vrlx
