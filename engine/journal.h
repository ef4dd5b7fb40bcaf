// The journal of a file being rewritten: a hidden file in the directory that really holds the
// file (symbolic links resolved), named from the file's own name, that holds the run's latest
// records in kJournalSlots slots. The file itself names its journal in an extended attribute, so
// that a run through another hard link, in another directory, finds the same one. It is made
// exclusively, for its owner alone, never through a symbolic link, and is gone again, durably,
// when the run ends normally.
#pragma once

#include "core/failures/call_site.h"
#include "engine/journal_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

class FileSystem;

// What a journal's bytes hold: `size` is its length, `start` its kJournalSlots slots or as much
// of them as it has.
struct JournalContents {
    std::optional<JournalRecord> latest;
    // The records that describe the file, oldest first, ending in the latest: the kWindow - 1
    // before it as well, or all there are when the run has fewer.
    std::vector<JournalRecord> window;
    // No whole record, and not what a crash leaves of a first record, or a latest record
    // without the ones before it that it needs: a record may have been durable, so the file
    // may be part rewritten.
    bool damaged = false;
    // Damaged though it holds whole records: the latest lacks some of those before it, or the
    // rest is not as its run leaves it (another record in the slot left, a journal shorter
    // than its records).
    bool window_incomplete = false;
    // A slot of an earlier layout starts as one of its records; such a journal is not read.
    bool earlier_layout = false;
};
JournalContents read_journal(std::span<const std::uint8_t> start, std::uint64_t size);

// The file name of the journal for a file named `name`: `.NAME.vrlx-journal`, or, where that
// would be longer than a directory entry may be, one of fixed length made from a hash of the
// name.
std::string journal_name_for(std::string_view name);

// The journal, as messages show it, that may record an unfinished rewrite of the file open as
// `data_handle`; nothing when there is none, or only one that holds no record (its run stopped
// before it wrote to the file).
std::optional<std::string> unfinished_run_of(FileSystem& file_system, const std::string& data_path, int data_handle);

// What the journal beside a file means for a run: nothing, or a record, to go on from, or a
// refusal, which leaves the file and the journal as they are. look() gives those up to
// copied; the checks after it, the rest.
enum class JournalFinding {
    nothing,
    empty, // no whole record: the run that made it stopped before it wrote to the file
    record,
    // The refusals, each with its own words in each front end (see journal_refusal.h).
    unusable, // cannot be opened or read as a journal (a link, a directory)
    unreadable, // opening or reading it failed with an I/O error: it may hold a run's records
    foreign_owner, // another user's, neither the file owner's nor the caller's
    writable_by_others, // one that other users may write
    damaged, // no whole record, though one may have been durable
    // whole records, but not as their run leaves them: some before the latest that say where
    // the run stood are missing, or the rest is not as the writer leaves it
    missing_records,
    earlier_layout, // left by a build that wrote an earlier layout, which this one does not read
    // none beside the file, which names one whose run is on another file: a copy made while
    // that run was unfinished, so perhaps part rewritten
    copied,
    other_run, // another tool, mode or pens
    other_file, // another inode or length, or zones not as the records say
    overtaken, // the file was rewritten past the latest record
    // Last, as kRefusalCount counts to it: a new refusal goes before it.
    unbound, // the file has other names, and its file system cannot lead them to the journal
};
inline constexpr JournalFinding kFirstRefusal = JournalFinding::unusable;
inline constexpr std::size_t kRefusalCount =
    static_cast<std::size_t>(JournalFinding::unbound) - static_cast<std::size_t>(kFirstRefusal) + 1;

class Journal {
public:
    // `data_path` is the host path of the file being rewritten and `data_handle` a handle on
    // it, which stays the caller's.
    Journal(FileSystem& file_system, const std::string& data_path, int data_handle);
    // Closes quietly; a journal made here that never received a record goes again.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return m_path; }
    // The journal as messages show it: its own name when it sits beside the name the file was
    // given by, else its whole path.
    std::string shown_name() const;

    // Looks for the journal of an earlier run; one with a record stays open.
    JournalFinding look(CallSite site = CallSite::current());
    // The latest whole record, after look() found one.
    const JournalRecord& latest() const { return m_window.back(); }
    // The records that describe the file, oldest first, ending in latest().
    const std::vector<JournalRecord>& window() const { return m_window; }
    // After look() found an untrusted journal: its owner, by name where the host has one.
    std::string owner_name() const;
    // Makes what look() found durable, since the run that wrote it may have ended before its
    // last record or the journal's directory entry reached the disk, and goes on from it.
    void adopt(CallSite site = CallSite::current());
    // Removes the empty journal look() found.
    void discard(CallSite site = CallSite::current());

    enum class Created {
        journal,
        none, // the directory takes no new files: the run goes on without a journal
        unbound, // the file has other names and its file system cannot point them here
    };
    // Makes the journal of a new run and names it on the file.
    Created create(CallSite site = CallSite::current());
    bool active() const { return m_handle >= 0; }

    // The record, numbered after the latest, is durable (and on the first record the journal's
    // directory entry too) when this returns. It goes to the slot that held the record kWindow
    // before the latest, which the window no longer needs.
    void write(JournalRecord& record, CallSite site = CallSite::current());
    // At a normal end: the journal is gone, durably, and the file no longer names it.
    void remove(CallSite site = CallSite::current());

private:
    JournalFinding look_at(const std::string& path, const CallSite& site);
    // Notes `owner` for owner_name(), and gives the refusal that a journal of that owner and
    // `permissions` earns, if any.
    std::optional<JournalFinding> note_owner(std::uint32_t owner, std::uint32_t permissions);
    // Names the journal on the file; false where the file system keeps no such names.
    bool bind(const CallSite& site);
    void close_quietly() noexcept;
    void synchronise_directory(const CallSite& site);

    FileSystem& m_file_system;
    int m_data_handle;
    std::string m_typed_directory;
    std::string m_own_path; // beside the file itself
    std::string m_path; // where the journal in use is
    int m_handle = -1;
    std::vector<JournalRecord> m_window;
    std::uint64_t m_next_sequence = 0;
    bool m_directory_synchronised = false;
    bool m_created = false;
    std::uint32_t m_owner = 0;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace vrlx
