// A journal that is not this run's: left by another command line, describing a file that has
// changed since, or not a journal at all. The run is refused before it writes anything, and
// each front end tells the refusal from one row of words per finding.
#pragma once

#include "core/failures/call_site.h"
#include "engine/journal.h"

#include <array>
#include <cassert>
#include <string>
#include <string_view>

namespace vrlx {

class PenList;

enum class JournalMismatch { none, other_run, other_file };

// Whether `found`, the latest record of an interrupted run, belongs to the run that `run`
// describes (tool, mode, file, length) with `pens`, in any order. The file is the same when
// its inode is: a file system mounted again may come back under another device number, and
// what the file holds is checked sector by sector before a resume writes anything.
JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens);

// What `found`, from journal.look(), means for the run `run` describes: a refusal, or nothing
// or record to go on, and then `run` is the record to go on from when there is one. An empty
// journal is removed, and gives nothing.
JournalFinding check_journal(Journal& journal, JournalFinding found, JournalRecord& run, const PenList& pens,
                             CallSite site = CallSite::current());

constexpr bool is_refusal(JournalFinding finding)
{
    return finding >= kFirstRefusal;
}

// A refusal as every front end tells it: what was found, what it names, and the failure that
// ends the run (57 where the disk failed, 70 otherwise).
struct JournalRefusal {
    JournalFinding finding;
    std::string journal; // as messages show it
    int failure;
    std::string recorded_tool = {}; // other_run: the run that the journal records
    std::string recorded_mode = {};
    std::string owner = {}; // foreign_owner, writable_by_others: the journal's, by name
};
JournalRefusal refusal_of(JournalFinding finding, const Journal& journal);

// A front end's words for one refusal, the "{journal}", "{owner}" and "{command}" in them
// filled in by refusal_text(); `command` is the front end's name for the command line that
// finishes the recorded run.
template <typename Words>
struct RefusalRow {
    JournalFinding finding;
    Words words;
};
template <typename Words>
using RefusalWords = std::array<RefusalRow<Words>, kRefusalCount>;

// Each refusal has its row, in the order of JournalFinding: a front end that lacks the words
// of a new refusal does not compile.
template <typename Words>
constexpr bool every_refusal_in_order(const RefusalWords<Words>& rows)
{
    for (std::size_t index = 0; index < rows.size(); ++index)
        if (static_cast<std::size_t>(rows[index].finding) != static_cast<std::size_t>(kFirstRefusal) + index)
            return false;
    return true;
}

template <typename Words>
const Words& words_for(const RefusalWords<Words>& rows, JournalFinding finding)
{
    assert(is_refusal(finding));
    return rows[static_cast<std::size_t>(finding) - static_cast<std::size_t>(kFirstRefusal)].words;
}

std::string refusal_text(std::string_view words, const JournalRefusal& refusal, std::string_view command = {});

} // namespace vrlx
