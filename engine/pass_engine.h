// Every pass of a run in one sweep over the file: each stretch is read once, transformed for
// all passes at once and written once, so a run costs one read and one write of the file
// whatever the number of pens, and memory stays a few zones whatever the file's size.
//
// With a journal the sweep survives a crash at any moment. Before a zone (a few stretches) is
// written, a record naming it, with a checksum of each of its sectors as they were and a
// digest of the zone as it will be, is durable; and a record is written only once the zone
// kWindow before its own is durable. So the latest record and the kWindow - 1 before it tell
// the file's state: everything before their zones done, everything after them untouched, and
// in their zones each sector tells by its checksum whether it was rewritten. A request to stop
// ends the sweep once the zones recorded so far are durable, where the same command line
// finishes the run. docs/journal.md gives the whole argument.
#pragma once

#include "engine/checksums.h"
#include "engine/journal_record.h"
#include "engine/stretch_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vrlx {

class BlockFile;
class Console;
class Interruption;
class Journal;
class PenList;
class StretchTransform;

// Both multiples of 512, the stretch no larger than the zone, the zone no larger than
// kLargestZone. Measured on a warm 1 GiB file against an in-place copy (bench/sweep_bench.sh):
// with kWindow zones in flight the disk is kept busy while a zone is made durable, and a zone
// of 8 MiB makes each wait and its record rare enough; a stretch of 1 MiB stays in the
// processor's caches from its read to its write.
struct SweepSizes {
    std::size_t zone = std::size_t{8} << 20; // what one journal record covers
    std::size_t stretch = std::size_t{1} << 20; // what one read or one write moves
    // Reading and transforming, writing, making durable and recording each on threads of
    // their own, and the stretches of a zone spread over helpers. The file layer below must
    // then be thread-safe; on one thread the same steps come in one fixed order.
    bool threaded = false;
};

enum class SweepEnd { finished, interrupted };

class PassEngine {
public:
    PassEngine(BlockFile& files, Console& console, SweepSizes sizes = {});
    ~PassEngine();
    PassEngine(const PassEngine&) = delete;
    PassEngine& operator=(const PassEngine&) = delete;

    // Makes the sweep crash safe: every zone recorded in `journal` before it is written, each
    // record saying of the run what `run` says (tool, mode, pens, file, length, sizes), and a
    // stop at a request once the zones recorded are durable.
    void record_in(Journal& journal, const JournalRecord& run, Interruption& interruption);

    // Goes on from the journal's latest records: the zone kWindow before the latest's must hold
    // what the latest says it was rewritten to, and each zone of the window, once each sector
    // whose checksum is still the old one is transformed, what its record says it becomes.
    // False, with nothing written, when the file does not hold that.
    bool resume(int file_number, StretchTransform& transform);

    // Counts everything before `position` as done, for a sweep that goes on where an earlier
    // one stopped; `key_index` is that of the byte at `position`.
    void skip_to(std::uint64_t position, std::uint64_t key_index);

    // Every pass of `pens` over the file, or over what is left of it, with its progress glyphs.
    // The file must already be open for binary access; it is neither opened nor closed here.
    SweepEnd run_passes(int file_number, const PenList& pens, StretchTransform& transform);

    struct Zone {
        std::uint64_t position = 0;
        std::uint64_t size = 0;
        std::uint64_t key_index = 0;
        std::uint64_t key_after = 0;
        std::uint64_t digest = 0; // as rewritten, with a journal
        std::vector<std::uint64_t> old_sums; // with a journal
        std::span<std::uint8_t> bytes;
    };
    class Sweep;

private:
    bool journalled() const { return m_journal != nullptr; }
    std::span<std::uint8_t> buffer(std::size_t index, std::uint64_t size);
    // Writes the zones that resume() made ready, and makes them durable.
    void finish_resumed(int file_number);
    // One read per stretch of `bytes`, which start at `position`.
    void read_zone(int file_number, std::uint64_t position, std::span<std::uint8_t> bytes);
    // One write per stretch, each handed on to storage at once.
    void write_zone(int file_number, const Zone& zone);

    BlockFile& m_files;
    Console& m_console;
    SweepSizes m_sizes;
    std::vector<StretchBuffer> m_buffers;

    Journal* m_journal = nullptr;
    Interruption* m_interruption = nullptr;
    JournalRecord m_record; // the run's part stays, the zone's part changes

    std::uint64_t m_start_position = 0;
    std::uint64_t m_start_key_index = 0;
    // The digests of the kWindow zones before the start, as rewritten, oldest first; 0 for a
    // zone before the file's start.
    std::vector<std::uint64_t> m_start_digests;
    std::vector<Zone> m_resumed; // ready to write
};

} // namespace vrlx
