// The sweep in stages: prepare a zone (read it, take its old sector sums, transform it for
// every pass, digest it as rewritten), record it, write it (read and transformed again, each
// stretch checked against its digest), make it durable. On one thread the stages come in one
// fixed order; threaded, each stage has a thread of its own and a stage waits only for what the
// crash argument needs: a record for its zone and the next to be prepared and for the zone
// kWindow before its own to be durable, a write for its zone's record to be durable, and the
// preparing of a zone for the one kZonesKept before it to be written.
#include "engine/pass_engine.h"

#include "ciphers/stretch_transform.h"
#include "core/files/data_file.h"
#include "core/platform/interruption.h"
#include "engine/changed_behind_lock.h"
#include "engine/checksums.h"
#include "engine/journal.h"
#include "engine/stretch_buffer.h"
#include "engine/sweep_helpers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vrlx {

namespace {

// Helpers of the thread that prepares: three threads then share a zone's reads, sums, ciphers
// and digests, each several gigabytes a second, which keeps the preparing ahead of the disk.
constexpr unsigned kHelpers = 2;
// Zones whose sums and digests a threaded sweep keeps, from a zone's preparing to its write: a
// few mebibytes each, since a zone's bytes are not kept (its write reads them again from the
// host's cache). With four, a record and its journal synchronisation, which waits for the disk
// to store what is in flight, are done while the zones before it are still being written.
constexpr std::size_t kZonesKept = 4;

// The piece of `scratch` that stretch `number` of a zone of `size` bytes fills.
std::span<std::uint8_t> stretch_of(StretchBuffer& scratch, std::uint64_t size, std::size_t stretch, std::size_t number)
{
    return scratch.first(static_cast<std::size_t>(std::min<std::uint64_t>(stretch, size - number * stretch)));
}

std::size_t stretches_in(std::uint64_t size, std::size_t stretch)
{
    return static_cast<std::size_t>((size + stretch - 1) / stretch);
}

// The zone digest of `size` bytes at `position` as the file holds them, a stretch at a time.
std::uint64_t digest_in_file(DataFile& file, std::size_t stretch, std::uint64_t position, std::uint64_t size,
                             StretchBuffer& scratch)
{
    std::vector<std::uint64_t> digests(stretches_in(size, stretch));
    for (std::size_t number = 0; number < digests.size(); ++number) {
        const auto bytes = stretch_of(scratch, size, stretch, number);
        file.read_existing(position + number * stretch, bytes);
        digests[number] = digest_of(bytes);
    }
    return zone_digest_of(digests);
}

// Reads a zone of a stopped run's window a stretch at a time and finishes it in `scratch`: a
// sector whose checksum is still the old one is transformed, any other was rewritten before
// the stop and keeps its bytes (only its key values are counted, by transforming a copy).
// Each stretch so finished goes to done(number, position, bytes, digest); the key index after
// the zone is left in zone.key_after.
template <class Done>
void finish_window_zone(DataFile& file, std::size_t stretch, SweepZone& zone, StretchTransform& transform,
                        StretchBuffer& scratch, Done done)
{
    std::uint64_t key_index = zone.key_index;
    std::array<std::uint8_t, kSectorSize> copy;
    for (std::size_t number = 0; number < stretches_in(zone.size, stretch); ++number) {
        const std::uint64_t position = zone.position + number * stretch;
        const auto bytes = stretch_of(scratch, zone.size, stretch, number);
        file.read_existing(position, bytes);
        for (std::size_t begin = 0; begin < bytes.size(); begin += kSectorSize) {
            const auto sector = bytes.subspan(begin, std::min(kSectorSize, bytes.size() - begin));
            const auto scratch_sector = std::span(copy).first(sector.size());
            std::copy(sector.begin(), sector.end(), scratch_sector.begin());
            const std::uint64_t after = transform.transform(scratch_sector, key_index);
            if (digest_of(sector) == zone.old_sums[(number * stretch + begin) / kSectorSize])
                std::copy(scratch_sector.begin(), scratch_sector.end(), sector.begin());
            key_index = after;
        }
        done(number, position, bytes, digest_of(bytes));
    }
    zone.key_after = key_index;
}

} // namespace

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
        , m_helpers(engine.m_sizes.threaded && m_zones_left > 1 ? kHelpers : 0)
        , m_zones(m_helpers.alone() ? 2 : kZonesKept)
        , m_write_scratch(engine.m_sizes.stretch)
    {
        m_digests = engine.m_start_digests;
        m_digests.resize(kWindow + m_zones_left);
        m_untouched.resize(m_zones_left + 1, 0);
        for (std::size_t worker = 0; worker < m_helpers.workers(); ++worker)
            m_scratch.emplace_back(engine.m_sizes.stretch);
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

    SweepEnd run_in_order();
    SweepEnd run_threaded();

    PassEngine& m_engine;
    StretchTransform& m_transform;
    SweepProgress& m_progress;
    const std::uint64_t m_length;
    const std::uint64_t m_zones_left;
    std::uint64_t m_next_key;
    SweepHelpers m_helpers;
    std::vector<SweepZone> m_zones;
    // As rewritten: kWindow zones before the start, then every zone of the sweep.
    std::vector<std::uint64_t> m_digests;
    // As it was, of every zone of the sweep, then 0 for the none after the last.
    std::vector<std::uint64_t> m_untouched;
    std::vector<StretchBuffer> m_scratch; // one for each worker of the preparer
    StretchBuffer m_write_scratch;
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
    for (std::size_t number = 0; number < written.stretch_keys.size(); ++number) {
        const std::uint64_t position = written.position + number * stretch;
        const auto bytes = stretch_of(m_write_scratch, written.size, stretch, number);
        m_engine.m_file.read_existing(position, bytes);
        m_transform.transform(bytes, written.stretch_keys[number]);
        // Anything but the bytes the record describes means the file changed behind the lock.
        if (journalled() && digest_of(bytes) != written.stretch_digests[number])
            fail_changed_behind_lock();
        m_engine.write_stretch(position, bytes);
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
    };
    if (m_zones_left > 0)
        prepare(0);
    for (std::uint64_t index = 0; index < m_zones_left; ++index) {
        // Its record holds what the next zone is before any of this one is written.
        if (index + 1 < m_zones_left)
            prepare(index + 1);
        if (journalled() && durable + kWindow <= index)
            make_durable();
        if (stop_requested(index))
            break;
        record(index);
        write(index);
        ++written;
        m_progress.bytes_done(end_of(written));
    }
    if (durable < written)
        make_durable();
    return finish(written);
}

SweepEnd PassEngine::Sweep::run_threaded()
{
    // Outlives the stage threads, which are joined before it ends.
    const BlockFile::Sharing sharing = m_engine.m_file.shared();
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t prepared = 0;
    std::uint64_t summed = 0; // zones whose digest as they were is known
    std::uint64_t recorded = 0;
    std::uint64_t written = 0;
    std::uint64_t durable = 0;
    std::uint64_t record_limit = m_zones_left; // lowered by a request to stop
    bool writing_over = false;
    bool durable_over = false;
    std::exception_ptr failure;

    // Runs `stage` on a thread of its own; a failure stops every stage.
    std::vector<std::thread> threads;
    const auto start = [&](auto stage) {
        threads.emplace_back([&, stage] {
            try {
                stage();
            } catch (...) {
                const std::lock_guard held(lock);
                if (!failure)
                    failure = std::current_exception();
            }
            changed.notify_all();
        });
    };
    // Waits until `ready`; false when a stage has failed.
    const auto wait_for = [&](std::unique_lock<std::mutex>& held, auto ready) {
        changed.wait(held, [&] { return failure || ready(); });
        return !failure;
    };
    const auto advance = [&](std::uint64_t& counter, std::uint64_t value) {
        {
            const std::lock_guard held(lock);
            counter = value;
        }
        changed.notify_all();
    };

    // Whatever ends this thread's part early (a thread that cannot start, a failing progress
    // report) stops the stages and waits for them before it goes on.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::function<void()> stop;
        ~Joiner()
        {
            if (std::uncaught_exceptions() > 0)
                stop();
            for (auto& thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }
    } joiner{threads, [&] {
                 {
                     const std::lock_guard held(lock);
                     // Never raised: the exception already on its way is what the caller sees.
                     if (!failure)
                         failure = std::make_exception_ptr(std::runtime_error("sweep abandoned"));
                 }
                 changed.notify_all();
             }};

    start([&] {
        for (std::uint64_t index = 0; index < m_zones_left; ++index) {
            {
                std::unique_lock held(lock);
                if (!wait_for(held, [&] { return written + kZonesKept > index || record_limit <= index; }) ||
                    index >= record_limit)
                    return;
            }
            prepare(index, [&](std::uint64_t ready) { advance(summed, ready + 1); });
            advance(prepared, index + 1);
        }
    });
    start([&] {
        for (std::uint64_t index = 0; index < m_zones_left; ++index) {
            {
                std::unique_lock held(lock);
                const std::uint64_t next = std::min(index + 2, m_zones_left);
                if (!wait_for(held, [&] { return prepared > index && summed >= next && durable + kWindow > index; }))
                    return;
            }
            if (stop_requested(index)) {
                advance(record_limit, index);
                return;
            }
            record(index);
            advance(recorded, index + 1);
        }
    });
    start([&] {
        for (std::uint64_t index = 0; index < m_zones_left; ++index) {
            {
                std::unique_lock held(lock);
                if (!wait_for(held, [&] { return recorded > index || record_limit <= index; }) || index >= record_limit)
                    break;
            }
            write(index);
            advance(written, index + 1);
        }
        const std::lock_guard held(lock);
        writing_over = true;
    });
    start([&] {
        for (;;) {
            std::uint64_t target = 0;
            {
                std::unique_lock held(lock);
                if (!wait_for(held, [&] { return written > durable || writing_over; }))
                    return;
                if (written == durable) {
                    durable_over = true;
                    return;
                }
                target = written;
            }
            synchronise();
            advance(durable, target);
        }
    });

    std::uint64_t shown = 0;
    {
        std::unique_lock held(lock);
        for (;;) {
            changed.wait(held, [&] { return failure || durable_over || written > shown; });
            if (failure || durable_over)
                break;
            shown = written;
            held.unlock();
            m_progress.bytes_done(end_of(shown));
            held.lock();
        }
    }
    for (auto& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    m_progress.bytes_done(end_of(written));
    return finish(written);
}

std::size_t SweepSizes::zone_for(std::uint64_t length) const
{
    if (least_zones == 0)
        return zone;
    const std::uint64_t share = (length + least_zones - 1) / least_zones;
    const std::uint64_t stretches = std::max<std::uint64_t>(1, (share + stretch - 1) / stretch);
    return static_cast<std::size_t>(std::min<std::uint64_t>(zone, stretches * stretch));
}

SweepSizes threaded_sweep_sizes()
{
    return {.zone = kLargestZone, .threaded = true, .least_zones = 16};
}

bool rewritten_past(DataFile& file, const JournalRecord& latest, std::size_t stretch)
{
    const std::uint64_t position = latest.position + latest.zone_size;
    if (position >= latest.length)
        return false;
    const std::uint64_t size = std::min(latest.zone_size, latest.length - position);
    StretchBuffer scratch(stretch);
    std::vector<std::uint64_t> sums(sectors_in(size));
    for (std::size_t number = 0; number < stretches_in(size, stretch); ++number) {
        const auto bytes = stretch_of(scratch, size, stretch, number);
        file.read_existing(position + number * stretch, bytes);
        sector_sums(bytes, std::span(sums).subspan(number * stretch / kSectorSize, sectors_in(bytes.size())));
    }
    return untouched_digest_of(sums) != latest.next_digest;
}

std::optional<ResumePoint> ResumePoint::find(DataFile& file, const std::vector<JournalRecord>& window, SweepSizes sizes,
                                             StretchTransform& transform)
{
    ResumePoint point;
    StretchBuffer scratch(sizes.stretch);
    const JournalRecord& latest = window.back();
    // The zone before the window was durable before the latest record was written.
    if (latest.position >= kWindow * sizes.zone &&
        digest_in_file(file, sizes.stretch, latest.position - kWindow * sizes.zone, sizes.zone, scratch) !=
            latest.previous_digest)
        return std::nullopt;
    for (const JournalRecord& found : window) {
        SweepZone zone;
        zone.position = found.position;
        zone.size = zone_length(found);
        zone.key_index = found.key_index;
        if (!point.m_zones.empty() && point.m_zones.back().key_after != zone.key_index)
            return std::nullopt;
        zone.old_sums = found.old_sums;
        finish_window_zone(file, sizes.stretch, zone, transform, scratch,
                           [&](std::size_t, std::uint64_t, std::span<const std::uint8_t>, std::uint64_t digest) {
                               zone.stretch_digests.push_back(digest);
                           });
        if (zone_digest_of(zone.stretch_digests) != found.zone_digest)
            return std::nullopt;
        zone.digest = found.zone_digest;
        point.m_zones.push_back(std::move(zone));
    }
    return point;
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
    const std::vector<SweepZone>& zones = resume.m_zones;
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
    StretchBuffer scratch(m_sizes.stretch);
    for (SweepZone& zone : m_resumed->m_zones) {
        if (m_file.length() < zone.position + zone.size)
            fail_changed_behind_lock();
        finish_window_zone(
            m_file, m_sizes.stretch, zone, transform, scratch,
            [&](std::size_t number, std::uint64_t position, std::span<const std::uint8_t> bytes, std::uint64_t digest) {
                // As it was checked, or the file changed behind the lock.
                if (digest != zone.stretch_digests[number])
                    fail_changed_behind_lock();
                write_stretch(position, bytes);
            });
    }
    m_file.synchronise();
    const SweepZone& last = m_resumed->m_zones.back();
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
