// The sweep in stages: prepare a zone (read it, take its old sector sums, transform it for
// every pass, digest it as rewritten), record it, write it (read and transformed again, each
// stretch checked against its digest), make it durable. On one thread the stages come in one
// fixed order; threaded, each stage has a thread of its own (run_preparer, run_journal_writer,
// run_data_writer, run_flusher) and waits, through a SweepSchedule, only for the orders the
// crash argument needs (O1 to O6 in engine/file_rewrite.h).
#include "engine/pass_engine.h"

#include "ciphers/stretch_transform.h"
#include "core/files/data_file.h"
#include "core/platform/interruption.h"
#include "engine/changed_behind_lock.h"
#include "engine/checksums.h"
#include "engine/journal.h"
#include "engine/stretch_buffer.h"
#include "engine/sweep_helpers.h"
#include "engine/sweep_schedule.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <functional>
#include <utility>

namespace vrlx {

// One sweep from a start position to the end of the file.
class PassEngine::Sweep {
public:
    Sweep(PassEngine& engine, StretchTransform& transform, SweepProgress& progress, std::uint64_t length)
        : m_engine(engine)
        , m_transform(transform)
        , m_progress(progress)
        , m_length(length)
        , m_zones_left((length - engine.m_start_position + engine.m_sizes.zone - 1) / engine.m_sizes.zone)
        , m_next_key(engine.m_start_key_index)
        , m_helpers(engine.m_sizes.threaded && m_zones_left > 1 ? engine.m_sizes.helpers : 0)
        , m_write_helpers(m_helpers.alone() ? 0 : engine.m_sizes.write_helpers)
        , m_zones(m_helpers.alone() ? 2 : kZonesKept)
        , m_write_failures(m_write_helpers.workers())
    {
        m_digests = engine.m_start_digests;
        m_digests.resize(kWindow + m_zones_left);
        m_untouched.resize(m_zones_left + 1, 0);
        for (std::size_t worker = 0; worker < m_helpers.workers(); ++worker)
            m_scratch.emplace_back(engine.m_sizes.stretch);
        for (std::size_t slot = 0; slot < m_write_helpers.workers(); ++slot)
            m_write_scratch.emplace_back(engine.m_sizes.stretch);
    }

    SweepEnd run() { return m_helpers.alone() ? run_in_order() : run_threaded(); }

private:
    std::uint64_t end_of(std::uint64_t zones) const
    {
        return std::min(m_length, m_engine.m_start_position + zones * m_engine.m_sizes.zone);
    }
    SweepZone& zone(std::uint64_t index) { return m_zones[index % m_zones.size()]; }
    bool journalled() const { return m_engine.journalled(); }
    bool stop_requested(std::uint64_t index) const
    {
        // Every run moves at least one zone on, however often it is asked to stop.
        return journalled() && index > 0 && m_engine.m_interruption->requested();
    }

    // Calls untouched_known(index) once m_untouched[index] is, which the record before needs.
    void prepare(std::uint64_t index, const std::function<void(std::uint64_t)>& untouched_known = {});
    void record(std::uint64_t index);
    void write(std::uint64_t index);
    void synchronise()
    {
        if (journalled())
            m_engine.m_file.synchronise();
    }
    SweepEnd finish(std::uint64_t zones_done);

    // Tells an observer of the stages, on one thread; threaded, the schedule tells it.
    void reached(SweepStage stage, std::uint64_t zones)
    {
        if (m_engine.m_stages != nullptr)
            m_engine.m_stages->reached(stage, zones);
    }

    SweepEnd run_in_order();
    SweepEnd run_threaded();
    // The threads of a threaded sweep, one a stage.
    void run_preparer(SweepSchedule& schedule);
    void run_journal_writer(SweepSchedule& schedule);
    void run_data_writer(SweepSchedule& schedule);
    void run_flusher(SweepSchedule& schedule);

    PassEngine& m_engine;
    StretchTransform& m_transform;
    SweepProgress& m_progress;
    const std::uint64_t m_length;
    const std::uint64_t m_zones_left;
    std::uint64_t m_next_key;
    SweepHelpers m_helpers;
    // The data writer's: the write's reads, ciphers and digests would bound the sweep on one
    // thread.
    SweepHelpers m_write_helpers;
    std::vector<SweepZone> m_zones;
    // As rewritten: kWindow zones before the start, then every zone of the sweep.
    std::vector<std::uint64_t> m_digests;
    // As it was, of every zone of the sweep, then 0 for the none after the last.
    std::vector<std::uint64_t> m_untouched;
    std::vector<StretchBuffer> m_scratch; // one for each worker of the preparer
    // A batch of the write: a stretch, and what its reading or check raised, for each worker.
    std::vector<StretchBuffer> m_write_scratch;
    std::vector<std::exception_ptr> m_write_failures;
};

void PassEngine::Sweep::prepare(std::uint64_t index, const std::function<void(std::uint64_t)>& untouched_known)
{
    const std::size_t stretch = m_engine.m_sizes.stretch;
    SweepZone& ready = zone(index);
    ready.position = m_engine.m_start_position + index * m_engine.m_sizes.zone;
    ready.size = std::min<std::uint64_t>(m_engine.m_sizes.zone, m_length - ready.position);
    ready.key_index = m_next_key;
    const bool sums = journalled();
    const std::size_t stretches = stretches_in(ready.size, stretch);
    ready.stretch_keys.resize(stretches);
    ready.stretch_digests.resize(sums ? stretches : 0);
    if (sums)
        ready.old_sums.resize(sectors_in(ready.size));

    const auto read = [&](std::size_t number, std::size_t worker) {
        const auto bytes = stretch_of(m_scratch[worker], ready.size, stretch, number);
        m_engine.m_file.read_existing(ready.position + number * stretch, bytes);
        return bytes;
    };
    const auto read_summed = [&](std::size_t number, std::size_t worker) {
        const auto bytes = read(number, worker);
        if (sums)
            sector_sums(bytes,
                        std::span(ready.old_sums).subspan(number * stretch / kSectorSize, sectors_in(bytes.size())));
        return bytes;
    };
    bool told = false;
    const auto as_it_was = [&] {
        if (told)
            return;
        if (sums)
            m_untouched[index] = untouched_digest_of(ready.old_sums);
        if (untouched_known)
            untouched_known(index);
        told = true;
    };
    // Only for the digest: the write transforms the stretch again.
    const auto digest = [&](std::size_t number, std::span<std::uint8_t> bytes) {
        const std::uint64_t after = m_transform.transform(bytes, ready.stretch_keys[number]);
        ready.stretch_digests[number] = digest_of(bytes);
        return after;
    };

    if (m_transform.key_per_byte()) {
        for (std::size_t number = 0; number < stretches; ++number)
            ready.stretch_keys[number] = ready.key_index + number * stretch;
        // Without a journal nothing is needed of the zone before its write.
        if (sums)
            m_helpers.for_each(stretches, [&](std::size_t number, std::size_t worker) {
                digest(number, read_summed(number, worker));
            });
        ready.key_after = ready.key_index + ready.size;
    } else if (m_helpers.alone()) {
        ready.key_after = ready.key_index;
        for (std::size_t number = 0; number < stretches; ++number) {
            const auto bytes = read_summed(number, 0);
            ready.stretch_keys[number] = ready.key_after;
            ready.key_after = sums ? digest(number, bytes) : ready.key_after + m_transform.keys_in(bytes);
        }
    } else {
        // A stretch's key index is the count of keys before it: counted first, so that the
        // stretches are transformed apart.
        std::vector<std::uint64_t> counts(stretches);
        m_helpers.for_each(stretches, [&](std::size_t number, std::size_t worker) {
            counts[number] = m_transform.keys_in(read_summed(number, worker));
        });
        // The record of the zone before need not wait for this zone's digest.
        as_it_was();
        std::uint64_t key = ready.key_index;
        for (std::size_t number = 0; number < stretches; ++number) {
            ready.stretch_keys[number] = key;
            key += counts[number];
        }
        if (sums)
            m_helpers.for_each(stretches,
                               [&](std::size_t number, std::size_t worker) { digest(number, read(number, worker)); });
        ready.key_after = key;
    }
    if (sums)
        ready.digest = zone_digest_of(ready.stretch_digests);
    m_next_key = ready.key_after;
    m_digests[kWindow + index] = ready.digest;
    as_it_was();
}

void PassEngine::Sweep::record(std::uint64_t index)
{
    if (!journalled())
        return;
    SweepZone& recorded = zone(index);
    JournalRecord& record = m_engine.m_record;
    record.position = recorded.position;
    record.key_index = recorded.key_index;
    record.zone_digest = recorded.digest;
    record.previous_digest = m_digests[index];
    record.next_digest = m_untouched[index + 1];
    std::swap(record.old_sums, recorded.old_sums);
    m_engine.m_journal->write(record);
}

void PassEngine::Sweep::write(std::uint64_t index)
{
    const SweepZone& written = zone(index);
    // Another process may cut the file short at any time; the sweep never writes past its
    // end, where the bytes written would make a file that never was.
    if (m_engine.m_file.length() < written.position + written.size)
        fail_changed_behind_lock();
    const std::size_t stretch = m_engine.m_sizes.stretch;
    const std::size_t stretches = written.stretch_keys.size();
    const std::size_t batch = m_write_scratch.size();
    for (std::size_t first = 0; first < stretches; first += batch) {
        const std::size_t count = std::min(batch, stretches - first);
        // A batch is read, transformed and checked apart, then written in order: the writes
        // and the failures come as they would stretch by stretch.
        m_write_helpers.for_each(count, [&](std::size_t slot, std::size_t) {
            const std::size_t number = first + slot;
            try {
                const auto bytes = stretch_of(m_write_scratch[slot], written.size, stretch, number);
                m_engine.m_file.read_existing(written.position + number * stretch, bytes);
                m_transform.transform(bytes, written.stretch_keys[number]);
                // Anything but the bytes the record describes means the file changed behind the lock.
                if (journalled() && digest_of(bytes) != written.stretch_digests[number])
                    fail_changed_behind_lock();
            } catch (...) {
                m_write_failures[slot] = std::current_exception();
            }
        });
        for (std::size_t slot = 0; slot < count; ++slot) {
            if (const std::exception_ptr failure = std::exchange(m_write_failures[slot], nullptr))
                std::rethrow_exception(failure);
            const std::size_t number = first + slot;
            m_engine.write_stretch(written.position + number * stretch,
                                   stretch_of(m_write_scratch[slot], written.size, stretch, number));
        }
    }
}

SweepEnd PassEngine::Sweep::finish(std::uint64_t zones_done)
{
    if (zones_done < m_zones_left)
        return SweepEnd::interrupted;
    // A file that grew or shrank meanwhile was changed by someone else during the run.
    if (m_engine.m_file.length() != m_length)
        fail_changed_behind_lock();
    return SweepEnd::finished;
}

SweepEnd PassEngine::Sweep::run_in_order()
{
    std::uint64_t written = 0;
    std::uint64_t durable = 0;
    const auto make_durable = [&] {
        synchronise();
        durable = written;
        reached(SweepStage::durable, durable);
    };
    const auto prepared = [&](std::uint64_t index) {
        prepare(index);
        reached(SweepStage::summed, index + 1);
        reached(SweepStage::prepared, index + 1);
    };
    if (m_zones_left > 0)
        prepared(0);
    for (std::uint64_t index = 0; index < m_zones_left; ++index) {
        // O2: its record holds what the next zone is before any of this one is written.
        if (index + 1 < m_zones_left)
            prepared(index + 1);
        // O3.
        if (journalled() && durable + kWindow <= index)
            make_durable();
        if (stop_requested(index))
            break;
        record(index);
        reached(SweepStage::recorded, index + 1);
        write(index);
        ++written;
        reached(SweepStage::written, written);
        m_progress.bytes_done(end_of(written));
    }
    if (durable < written)
        make_durable();
    return finish(written);
}

SweepEnd PassEngine::Sweep::run_threaded()
{
    // Outlives the stage threads, which the schedule joins before it ends.
    const BlockFile::Sharing sharing = m_engine.m_file.shared();
    SweepSchedule schedule(m_zones_left, m_engine.m_stages);
    schedule.start([&] { run_preparer(schedule); });
    schedule.start([&] { run_journal_writer(schedule); });
    schedule.start([&] { run_data_writer(schedule); });
    schedule.start([&] { run_flusher(schedule); });
    const std::uint64_t written = schedule.follow([&](std::uint64_t shown) { m_progress.bytes_done(end_of(shown)); });
    m_progress.bytes_done(end_of(written));
    return finish(written);
}

void PassEngine::Sweep::run_preparer(SweepSchedule& schedule)
{
    for (std::uint64_t index = 0; index < m_zones_left; ++index) {
        if (!schedule.wait_to_prepare(index)) // O6
            return;
        prepare(index, [&](std::uint64_t ready) { schedule.reached(SweepStage::summed, ready + 1); });
        schedule.reached(SweepStage::prepared, index + 1);
    }
}

void PassEngine::Sweep::run_journal_writer(SweepSchedule& schedule)
{
    for (std::uint64_t index = 0; index < m_zones_left; ++index) {
        if (!schedule.wait_to_record(index)) // O1, O2, O3
            return;
        if (stop_requested(index)) {
            schedule.stop_recording_at(index);
            return;
        }
        record(index);
        schedule.reached(SweepStage::recorded, index + 1);
    }
}

void PassEngine::Sweep::run_data_writer(SweepSchedule& schedule)
{
    for (std::uint64_t index = 0; index < m_zones_left; ++index) {
        if (!schedule.wait_to_write(index)) // O4
            break;
        write(index);
        schedule.reached(SweepStage::written, index + 1);
    }
    schedule.writing_over();
}

void PassEngine::Sweep::run_flusher(SweepSchedule& schedule)
{
    while (const std::optional<std::uint64_t> written = schedule.wait_to_flush()) { // O5
        synchronise();
        schedule.reached(SweepStage::durable, *written);
    }
}

std::size_t SweepSizes::zone_for(std::uint64_t length) const
{
    if (least_zones == 0)
        return zone;
    const std::uint64_t share = (length + least_zones - 1) / least_zones;
    const std::uint64_t stretches = std::max<std::uint64_t>(1, (share + stretch - 1) / stretch);
    return static_cast<std::size_t>(std::min<std::uint64_t>(zone, stretches * stretch));
}

SweepSizes threaded_sweep_sizes(unsigned processors)
{
    // The preparer's: two at the least, as many as a CPU set of two cores always had. The
    // writer's: none on so few cores, where they would only take turns with the preparer's.
    // Each helper costs a stretch of memory, and beyond seven each the disk's cache bounds.
    constexpr unsigned kFewestHelpers = 2;
    constexpr unsigned kMostHelpers = 7;
    const unsigned helpers = std::clamp(processors > 1 ? processors - 2 : 0, kFewestHelpers, kMostHelpers);
    const unsigned write_helpers = processors > 3 ? std::min(processors - 3, kMostHelpers) : 0;
    return {
        .zone = kLargestZone, .threaded = true, .helpers = helpers, .write_helpers = write_helpers, .least_zones = 16};
}

PassEngine::PassEngine(DataFile& file, SweepSizes sizes) : m_file(file), m_sizes(sizes), m_start_digests(kWindow, 0)
{
    assert(sizes.zone % kSectorSize == 0 && sizes.zone > 0 && sizes.zone <= kLargestZone);
    assert(sizes.stretch % kSectorSize == 0 && sizes.stretch > 0 && sizes.stretch <= sizes.zone);
}

PassEngine::PassEngine(DataFile& file, SweepSizes sizes, Journal& journal, const JournalRecord& run,
                       Interruption& interruption)
    : PassEngine(file, sizes)
{
    m_journal = &journal;
    m_interruption = &interruption;
    m_record = run;
}

PassEngine::PassEngine(DataFile& file, SweepSizes sizes, Journal& journal, ResumePoint resume,
                       Interruption& interruption)
    : PassEngine(file, sizes, journal, journal.latest(), interruption)
{
    const std::vector<SweepZone>& zones = resume.zones();
    std::transform(zones.begin(), zones.end(), m_start_digests.end() - static_cast<std::ptrdiff_t>(zones.size()),
                   [](const SweepZone& zone) { return zone.digest; });
    skip_to(zones.front().position, zones.front().key_index);
    m_resumed.emplace(std::move(resume));
}

PassEngine::~PassEngine() = default;

void PassEngine::skip_to(std::uint64_t position, std::uint64_t key_index)
{
    m_start_position = position;
    m_start_key_index = key_index;
}

void PassEngine::write_stretch(std::uint64_t position, std::span<const std::uint8_t> bytes)
{
    m_file.write(position, bytes);
    if (journalled())
        m_file.start_writeback(position, bytes.size());
}

void PassEngine::finish_resumed(StretchTransform& transform)
{
    m_resumed->finish(
        m_file, m_sizes.stretch, transform,
        [&](std::uint64_t position, std::span<const std::uint8_t> bytes) { write_stretch(position, bytes); });
    m_file.synchronise();
    const SweepZone& last = m_resumed->zones().back();
    skip_to(last.position + last.size, last.key_after);
    m_resumed.reset();
}

SweepEnd PassEngine::run_passes(StretchTransform& transform, SweepProgress& progress)
{
    const std::uint64_t length = m_file.length();
    // The first zone is read and summed before it is transformed: time enough to build tables.
    if (m_sizes.threaded && m_start_position < length)
        transform.expect(length - m_start_position);
    progress.bytes_done(m_start_position);
    if (m_resumed) {
        finish_resumed(transform);
        progress.bytes_done(m_start_position);
    }
    if (m_start_position >= length) {
        // A file that grew or shrank meanwhile was changed by someone else during the run.
        if (m_file.length() != length)
            fail_changed_behind_lock();
        return SweepEnd::finished;
    }
    Sweep sweep(*this, transform, progress, length);
    return sweep.run();
}

} // namespace vrlx
