// A journal is this run's only with the same words, pens and file.
#include "engine/journal_refusal.h"

#include "core/failures/run_time_failure.h"
#include "engine/journal_record.h"
#include "engine/pen_fingerprint.h"

#include <array>
#include <utility>

namespace vrlx {

JournalMismatch mismatch_between(const JournalRecord& found, const JournalRecord& run, const PenList& pens)
{
    // The digest depends on its salt, so the pens are fingerprinted again with the salt stored in
    // the found record; comparing with run.pens could fail for the same pens under another salt.
    // This test comes first, so a journal that differs in both pens and file is reported as
    // other_run.
    if (found.tool != run.tool || found.mode != run.mode || fingerprint_of(pens, found.pens.salt) != found.pens)
        return JournalMismatch::other_run;
    if (found.file.inode != run.file.inode || found.length != run.length)
        return JournalMismatch::other_file;
    return JournalMismatch::none;
}

JournalFinding check_journal(Journal& journal, JournalFinding found, JournalRecord& run, const PenList& pens,
                             CallSite site)
{
    if (found == JournalFinding::empty) {
        journal.discard(site);
        return JournalFinding::nothing;
    }
    if (found != JournalFinding::record)
        return found;
    switch (mismatch_between(journal.latest(), run, pens)) {
    case JournalMismatch::other_run:
        return JournalFinding::other_run;
    case JournalMismatch::other_file:
        return JournalFinding::other_file;
    case JournalMismatch::none:
        break;
    }
    const FileIdentity now = run.file;
    run = journal.latest();
    // Records from here on name the device the file is on now.
    run.file = now;
    return JournalFinding::record;
}

JournalRefusal refusal_of(JournalFinding finding, const Journal& journal)
{
    JournalRefusal refusal{.finding = finding,
                           .journal = journal.shown_name(),
                           .failure =
                               finding == JournalFinding::unreadable ? kFailureDeviceIo : kFailurePermissionDenied};
    if (finding == JournalFinding::other_run) {
        refusal.recorded_tool = journal.latest().tool;
        refusal.recorded_mode = journal.latest().mode;
    }
    if (finding == JournalFinding::foreign_owner || finding == JournalFinding::writable_by_others)
        refusal.owner = journal.owner_name();
    return refusal;
}

std::string refusal_text(std::string_view words, const JournalRefusal& refusal, std::string_view command)
{
    const std::array<std::pair<std::string_view, std::string_view>, 3> fields{{
        {"{journal}", refusal.journal},
        {"{owner}", refusal.owner},
        {"{command}", command},
    }};
    std::string text;
    while (!words.empty()) {
        const std::size_t open = words.find('{');
        text.append(words.substr(0, open));
        if (open == std::string_view::npos)
            break;
        words.remove_prefix(open);
        bool filled = false;
        for (const auto& [name, value] : fields) {
            if (words.starts_with(name)) {
                text.append(value);
                words.remove_prefix(name.size());
                filled = true;
                break;
            }
        }
        if (!filled) {
            text.push_back('{');
            words.remove_prefix(1);
        }
    }
    return text;
}

} // namespace vrlx
