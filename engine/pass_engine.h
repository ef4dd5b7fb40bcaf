// Every pass of a run in one sweep over the file: each stretch is read once, transformed for
// all passes at once and written once, so a run costs one read and one write of the file
// whatever the number of pens, and memory stays one zone whatever the file's size.
//
// With a journal the sweep survives a crash at any moment. Before a zone (a few stretches) is
// written, a record naming it, with a checksum of each of its sectors as they were, is
// durable; the zone is durable before the next record moves past it. So everything before
// the zone is done, everything after it untouched, and in the zone each sector tells by its
// checksum whether it was rewritten. A request to stop ends the sweep once a zone is
// durable, where the same command line finishes the run.
#pragma once

#include "engine/checksums.h"
#include "engine/journal_record.h"
#include "engine/stretch_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vrlx {

class BlockFile;
class Console;
class Interruption;
class Journal;
class PenList;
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

class PassEngine {
public:
    PassEngine(BlockFile& files, Console& console, SweepSizes sizes = {});

    // Makes the sweep crash safe: every zone recorded in `journal` before it is written, each
    // record saying of the run what `run` says (tool, mode, pens, file, length, zone size),
    // and a stop at a request once a zone is durable.
    void record_in(Journal& journal, const JournalRecord& run, Interruption& interruption);

    // Goes on from the journal's latest record: the zone before its zone must hold what the
    // record says it was rewritten to, and the zone, once each sector whose checksum is still
    // the old one is transformed, what the record says the whole zone becomes. False, with
    // nothing written, when the file does not hold that.
    bool resume(int file_number, StretchTransform& transform);

    // Counts everything before `position` as done, for a sweep that goes on where an earlier
    // one stopped; `key_index` is that of the byte at `position`.
    void skip_to(std::uint64_t position, std::uint64_t key_index);

    // Every pass of `pens` over the file, or over what is left of it, with its progress glyphs.
    // The file must already be open for binary access; it is neither opened nor closed here.
    SweepEnd run_passes(int file_number, const PenList& pens, StretchTransform& transform);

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
    // One read per stretch of `bytes`, which start at `position`.
    void read_zone(int file_number, std::uint64_t position, std::span<std::uint8_t> bytes);
    // One write per stretch, each handed on to storage at once.
    void write_zone(int file_number, const Zone& zone);
    // Reads the zone at `position` and transforms it, taking the sums the journal needs.
    Zone prepare(int file_number, std::uint64_t length, std::uint64_t position, std::uint64_t key_index,
                 StretchTransform& transform);
    void record(const Zone& zone, std::uint64_t previous_digest);

    BlockFile& m_files;
    Console& m_console;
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
