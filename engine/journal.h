// The journal beside a file being rewritten: a hidden file in the file's own directory, named
// from the file's name, that holds the run's latest record in one of two slots. It is made
// exclusively, for its owner alone, never through a symbolic link, and is gone again, durably,
// when the run ends normally.
#pragma once

#include "core/failures/call_site.h"
#include "engine/journal_record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

class FileSystem;

class Journal {
public:
    // `data_path` is the host path of the file being rewritten.
    Journal(FileSystem& file_system, const std::string& data_path);
    // Closes quietly; a journal made here that never received a record goes again.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return m_path; }
    // The journal's own name, as messages show it.
    std::string_view name() const;

    enum class Found {
        nothing,
        empty, // no whole record: the run that made it stopped before it wrote to the file
        unusable, // cannot be opened or read as a journal (a link, a directory, another owner)
        earlier_layout, // left by a build that wrote another layout, which this one does not read
        record,
    };
    // Looks for the journal of an earlier run; one with a record stays open.
    Found look(CallSite site = CallSite::current());
    // The latest whole record, after look() found one.
    const JournalRecord& latest() const { return m_window.back(); }
    // The records that describe the file, oldest first, ending in latest(): the kWindow - 1
    // before it as well, or all there are when the run has fewer.
    const std::vector<JournalRecord>& window() const { return m_window; }
    // Makes what look() found durable, since the run that wrote it may have ended before its
    // last record or the journal's directory entry reached the disk, and goes on from it.
    void adopt(CallSite site = CallSite::current());
    // Removes the empty journal look() found.
    void discard(CallSite site = CallSite::current());

    // Makes the journal of a new run. False, and no journal, where the directory refuses new
    // files: the run then goes on without one.
    bool create(CallSite site = CallSite::current());
    bool active() const { return m_handle >= 0; }

    // The record, numbered after the latest, is durable (and on the first record the journal's
    // directory entry too) when this returns. It goes to the slot the latest is not in.
    void write(JournalRecord& record, CallSite site = CallSite::current());
    // At a normal end: the journal is gone, durably.
    void remove(CallSite site = CallSite::current());

private:
    void close_quietly() noexcept;
    void synchronise_directory(const CallSite& site);

    FileSystem& m_file_system;
    std::string m_directory;
    std::string m_path;
    int m_handle = -1;
    std::vector<JournalRecord> m_window;
    std::uint64_t m_next_sequence = 0;
    bool m_directory_synchronised = false;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace vrlx
