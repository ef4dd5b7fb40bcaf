// Every pass of a run in one sweep over the file: each stretch is read once, transformed for
// all passes at once and written once, so a run costs one read and one write of the file
// whatever the number of pens, and memory stays one zone whatever the file's size.
//
// With a journal the sweep survives a crash at any moment; engine/file_rewrite.h says how.
#pragma once

#include "engine/checksums.h"
#include "engine/journal_record.h"
#include "engine/stretch_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vrlx {

class DataFile;
class Interruption;
class Journal;
class StretchTransform;

// Both multiples of 512, the stretch no larger than the zone, the zone no larger than
// kLargestZone. Measured on a warm 1 GiB file against an in-place copy (bench/sweep_bench.sh):
// the host starts storing each stretch while the next is handed to it, so a zone costs one
// wait for the disk, and a zone of 8 MiB makes that wait and its record rare enough; a stretch
// of 1 MiB stays in the processor's caches from its read to its write.
struct SweepSizes {
    std::size_t zone = std::size_t{8} << 20; // what one journal record covers
    std::size_t stretch = std::size_t{1} << 20; // what one read or one write moves
};

enum class SweepEnd { finished, interrupted };

// How far a sweep has come: `done` bytes from the start of the file are rewritten by every
// pass (and durable, with a journal).
class SweepProgress {
public:
    virtual ~SweepProgress() = default;
    virtual void bytes_done(std::uint64_t done) = 0;
};

// Where a stopped run goes on: the zone of the journal's latest record, read back and
// finished in a buffer of its own, ready to be written.
class ResumePoint {
public:
    // The zone before the record's must hold what the record says it was rewritten to, and the
    // record's zone, once each sector whose checksum is still the old one is transformed, what
    // the record says the whole zone becomes. Nullopt, with nothing written, when the file does
    // not hold that.
    static std::optional<ResumePoint> find(DataFile& file, const JournalRecord& latest, SweepSizes sizes,
                                           StretchTransform& transform);

private:
    friend class PassEngine;
    explicit ResumePoint(std::size_t zone_size) : m_buffer(zone_size) {}

    StretchBuffer m_buffer;
    std::uint64_t m_position = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_key_index = 0;
    std::uint64_t m_key_after = 0;
    std::uint64_t m_digest = 0;
};

// One sweep over `file`, which it neither opens nor closes.
class PassEngine {
public:
    // A fresh sweep with no journal, so not crash safe.
    explicit PassEngine(DataFile& file, SweepSizes sizes = {});
    // A fresh sweep made crash safe: every zone recorded in `journal` before it is written,
    // each record saying of the run what `run` says (tool, mode, pens, file, length, zone
    // size), and a stop at a request once a zone is durable.
    PassEngine(DataFile& file, SweepSizes sizes, Journal& journal, const JournalRecord& run,
               Interruption& interruption);
    // Goes on from `resume`, found against `journal`'s latest record, recording as it did.
    PassEngine(DataFile& file, SweepSizes sizes, Journal& journal, ResumePoint resume, Interruption& interruption);

    // Counts everything before `position` as done, for an unjournalled sweep that goes on
    // where an earlier one stopped; `key_index` is that of the byte at `position`.
    void skip_to(std::uint64_t position, std::uint64_t key_index);

    // Every pass over the file, or over what is left of it, all at once.
    SweepEnd run_passes(StretchTransform& transform, SweepProgress& progress);

private:
    struct Zone {
        std::uint64_t position = 0;
        std::uint64_t size = 0;
        std::uint64_t key_index = 0;
        std::uint64_t key_after = 0;
        std::uint64_t digest = 0; // as rewritten, with a journal
    };

    bool journalled() const { return m_journal != nullptr; }
    std::span<std::uint8_t> buffer(std::uint64_t size);
    // One write per stretch, each handed on to storage at once.
    void write_zone(const Zone& zone);
    // Reads the zone at `position` and transforms it, taking the sums the journal needs.
    Zone prepare(std::uint64_t length, std::uint64_t position, std::uint64_t key_index, StretchTransform& transform);
    void record(const Zone& zone, std::uint64_t previous_digest);

    DataFile& m_file;
    SweepSizes m_sizes;
    std::optional<StretchBuffer> m_buffer;
    DigestStream m_digest; // of the zone being prepared, as rewritten

    Journal* m_journal = nullptr;
    Interruption* m_interruption = nullptr;
    JournalRecord m_record; // the run's part stays, the zone's part changes

    std::uint64_t m_start_position = 0;
    std::uint64_t m_start_key_index = 0;
    std::uint64_t m_start_previous_digest = 0;
    std::optional<Zone> m_resumed; // already in the buffer, ready to write
};

} // namespace vrlx
