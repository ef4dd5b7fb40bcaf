// Every pass of a run in one sweep over the file: each stretch is read once, transformed for
// all passes at once and written once, so a run costs one read and one write of the file
// whatever the number of pens, and memory stays a few zones whatever the file's size.
//
// With a journal the sweep survives a crash at any moment; engine/file_rewrite.h says how.
#pragma once

#include "ciphers/run_kind.h"
#include "engine/checksums.h"
#include "engine/journal_record.h"
#include "engine/resume_point.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vrlx {

class DataFile;
class Interruption;
class Journal;
class StretchTransform;
class SweepStageObserver;

// Both multiples of 512, the stretch no larger than the zone, the zone no larger than
// kLargestZone. Measured on a warm 1 GiB file against an in-place copy (bench/sweep_bench.sh):
// each record and each data synchronisation flushes the disk's cache, so the fewer zones per
// gigabyte the better, down to about 64 MiB; a zone's bytes are not kept between its preparing
// and its write, so its size costs no memory. A stretch of 1 MiB stays in the processor's
// caches from its read to its write.
struct SweepSizes {
    std::size_t zone = std::size_t{8} << 20; // what one journal record covers, at most
    std::size_t stretch = std::size_t{1} << 20; // what one read or one write moves
    // Preparing, recording, writing and making durable each on a thread of its own, and the
    // stretches of a zone spread over helpers: the file layer below must then be thread-safe.
    // Otherwise the same steps come on one thread in one fixed order, the same every run.
    bool threaded = false;
    // Threads that help the one that prepares, and the data writer, threaded: they share a
    // zone's reads, sums, ciphers and digests, which would otherwise bound the sweep.
    unsigned helpers = 2;
    unsigned write_helpers = 2;
    // When not 0, a smaller file is cut into this many zones of whole stretches (one stretch at
    // the least), so that it too has zones in flight.
    std::uint64_t least_zones = 0;

    // The zone of a fresh run over a file of `length` bytes.
    std::size_t zone_for(std::uint64_t length) const;
};

// The sizes of a threaded sweep in the tools, on a CPU set of `processors`.
SweepSizes threaded_sweep_sizes(unsigned processors);

enum class SweepEnd { finished, interrupted };

// How far a sweep has come: `done` bytes from the start of the file are rewritten by every
// pass and handed to the host, which makes them durable, with a journal, by the sweep's end.
// Called on the thread that runs the sweep.
class SweepProgress {
public:
    virtual ~SweepProgress() = default;
    virtual void bytes_done(std::uint64_t done) = 0;
};

// One sweep over `file`, which it neither opens nor closes.
class PassEngine {
public:
    // A fresh sweep with no journal, so not crash safe.
    explicit PassEngine(DataFile& file, SweepSizes sizes = {});
    // A fresh sweep made crash safe: every zone recorded in `journal` before it is written,
    // each record saying of the run what `run` says (tool, mode, pens, file, length, sizes),
    // and a stop at a request once the zones recorded are durable.
    PassEngine(DataFile& file, SweepSizes sizes, Journal& journal, const JournalRecord& run,
               Interruption& interruption);
    // Goes on from `resume`, found against `journal`'s window, recording as it did.
    PassEngine(DataFile& file, SweepSizes sizes, Journal& journal, ResumePoint resume, Interruption& interruption);
    ~PassEngine();
    PassEngine(const PassEngine&) = delete;
    PassEngine& operator=(const PassEngine&) = delete;

    // Counts everything before `position` as done, for an unjournalled sweep that goes on
    // where an earlier one stopped; `key_index` is that of the byte at `position`.
    void skip_to(std::uint64_t position, std::uint64_t key_index);
    // Tells `observer` of every step of every stage of the sweeps to come, for tests.
    void observe_stages(SweepStageObserver& observer) { m_stages = &observer; }

    // Every pass over the file, or over what is left of it, all at once.
    SweepEnd run_passes(StretchTransform& transform, SweepProgress& progress);

    class Sweep;

private:
    bool journalled() const { return m_journal != nullptr; }
    // Handed to storage at once with a journal, so that a data synchronisation finds little
    // left to write.
    void write_stretch(std::uint64_t position, std::span<const std::uint8_t> bytes);
    // Finishes and writes the zones of the resume point, and makes them durable.
    void finish_resumed(StretchTransform& transform);

    DataFile& m_file;
    SweepSizes m_sizes;

    Journal* m_journal = nullptr;
    Interruption* m_interruption = nullptr;
    JournalRecord m_record; // the run's part stays, the zone's part changes

    std::uint64_t m_start_position = 0;
    std::uint64_t m_start_key_index = 0;
    // The digests of the kWindow zones before the start, as rewritten, oldest first; 0 for a
    // zone before the file's start.
    std::vector<std::uint64_t> m_start_digests;
    std::optional<ResumePoint> m_resumed; // checked, to be finished
    SweepStageObserver* m_stages = nullptr;
};

} // namespace vrlx
