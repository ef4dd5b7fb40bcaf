// The sweep in stages: prepare a zone (read it, take its old sector sums, transform it for
// every pass, digest it as rewritten), record it, write it, make it durable. On one thread the
// stages come in one fixed order; threaded, each stage has a thread of its own and a stage
// waits only for what the crash argument needs: a record for the zone kWindow before its own
// to be durable, a write for its zone's record to be durable, and the preparing of a zone for
// the buffer it goes into to be written.
#include "engine/pass_engine.h"

#include "ciphers/stretch_transform.h"
#include "core/failures/run_time_failure.h"
#include "core/files/data_file.h"
#include "core/platform/interruption.h"
#include "engine/checksums.h"
#include "engine/journal.h"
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
// Zone buffers of a threaded sweep: one being written while the next is prepared and recorded.
// A zone needs its buffer only until its write returns, not until it is durable, so a third
// buffer buys no overlap; the memory goes into larger zones instead, which halve the records
// and data synchronisations per gigabyte (each costs a flush of the disk's cache).
constexpr std::size_t kBuffers = 2;

// One read per stretch of `bytes`, which start at `position`.
void read_zone(DataFile& file, std::size_t stretch_size, std::uint64_t position, std::span<std::uint8_t> bytes)
{
    for (std::size_t begin = 0; begin < bytes.size(); begin += stretch_size) {
        const auto stretch = bytes.subspan(begin, std::min(stretch_size, bytes.size() - begin));
        file.read_existing(position + begin, stretch);
    }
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
        , m_zones(m_helpers.alone() ? 1 : kBuffers)
    {
        m_digests = engine.m_start_digests;
        m_digests.resize(kWindow + m_zones_left);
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

    void prepare(std::uint64_t index);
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
    std::vector<std::uint64_t> m_stretch_keys;
    std::vector<std::uint64_t> m_stretch_digests;
};

void PassEngine::Sweep::prepare(std::uint64_t index)
{
    const std::size_t stretch = m_engine.m_sizes.stretch;
    SweepZone& ready = zone(index);
    ready.position = m_engine.m_start_position + index * m_engine.m_sizes.zone;
    ready.size = std::min<std::uint64_t>(m_engine.m_sizes.zone, m_length - ready.position);
    ready.key_index = m_next_key;
    ready.bytes = m_engine.buffer(index % m_zones.size(), ready.size);
    const bool sums = journalled();
    if (sums)
        ready.old_sums.resize(sectors_in(ready.size));
    const std::size_t stretches = (ready.size + stretch - 1) / stretch;
    m_stretch_keys.resize(stretches);
    m_stretch_digests.resize(stretches);

    const auto piece = [&](std::size_t number) {
        return ready.bytes.subspan(number * stretch, std::min<std::size_t>(stretch, ready.size - number * stretch));
    };
    const auto read = [&](std::size_t number) {
        const auto bytes = piece(number);
        m_engine.m_file.read_existing(ready.position + number * stretch, bytes);
        if (sums)
            sector_sums(bytes,
                        std::span(ready.old_sums).subspan(number * stretch / kSectorSize, sectors_in(bytes.size())));
    };
    const auto rewrite = [&](std::size_t number) {
        const auto bytes = piece(number);
        const std::uint64_t after = m_transform.transform(bytes, m_stretch_keys[number]);
        if (sums)
            m_stretch_digests[number] = digest_of(bytes);
        return after;
    };

    if (m_transform.key_per_byte()) {
        // Each stretch knows its key index at once: read, sum, transform and digest it while it
        // is in the caches.
        for (std::size_t number = 0; number < stretches; ++number)
            m_stretch_keys[number] = ready.key_index + number * stretch;
        m_helpers.for_each(stretches, [&](std::size_t number) {
            read(number);
            rewrite(number);
        });
        ready.key_after = ready.key_index + ready.size;
    } else if (m_helpers.alone()) {
        ready.key_after = ready.key_index;
        for (std::size_t number = 0; number < stretches; ++number) {
            read(number);
            m_stretch_keys[number] = ready.key_after;
            ready.key_after = rewrite(number);
        }
    } else {
        // A stretch's key index is the count of keys before it: counted first, so that the
        // stretches are transformed apart.
        std::vector<std::uint64_t> counts(stretches);
        m_helpers.for_each(stretches, [&](std::size_t number) {
            read(number);
            counts[number] = m_transform.keys_in(piece(number));
        });
        std::uint64_t key = ready.key_index;
        for (std::size_t number = 0; number < stretches; ++number) {
            m_stretch_keys[number] = key;
            key += counts[number];
        }
        m_helpers.for_each(stretches, [&](std::size_t number) { rewrite(number); });
        ready.key_after = key;
    }
    if (sums)
        ready.digest = zone_digest_of(m_stretch_digests);
    m_next_key = ready.key_after;
    m_digests[kWindow + index] = ready.digest;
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
    std::swap(record.old_sums, recorded.old_sums);
    m_engine.m_journal->write(record);
}

void PassEngine::Sweep::write(std::uint64_t index)
{
    const SweepZone& written = zone(index);
    // Another process may cut the file short at any time; the sweep never writes past its
    // end, where the bytes written would make a file that never was.
    if (m_engine.m_file.length() < written.position + written.size)
        throw RunTimeFailure(kFailurePermissionDenied);
    m_engine.write_zone(written);
}

SweepEnd PassEngine::Sweep::finish(std::uint64_t zones_done)
{
    if (zones_done < m_zones_left)
        return SweepEnd::interrupted;
    // A file that grew or shrank meanwhile was changed by someone else during the run.
    if (m_engine.m_file.length() != m_length)
        throw RunTimeFailure(kFailurePermissionDenied);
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
    for (std::uint64_t index = 0; index < m_zones_left; ++index) {
        prepare(index);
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
                if (!wait_for(held, [&] { return written + kBuffers > index || record_limit <= index; }) ||
                    index >= record_limit)
                    return;
            }
            prepare(index);
            advance(prepared, index + 1);
        }
    });
    start([&] {
        for (std::uint64_t index = 0; index < m_zones_left; ++index) {
            {
                std::unique_lock held(lock);
                if (!wait_for(held, [&] { return prepared > index && durable + kWindow > index; }))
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

SweepSizes threaded_sweep_sizes(CipherFormat format)
{
    SweepSizes sizes{.zone = kLargestZone, .threaded = true};
    if (format == CipherFormat::text)
        sizes.zone = std::size_t{12} << 20;
    return sizes;
}

std::optional<ResumePoint> ResumePoint::find(DataFile& file, const std::vector<JournalRecord>& window, SweepSizes sizes,
                                             StretchTransform& transform)
{
    ResumePoint point;
    const auto buffer = [&](std::size_t index, std::uint64_t size) {
        while (point.m_buffers.size() <= index)
            point.m_buffers.emplace_back(sizes.zone);
        return point.m_buffers[index].first(static_cast<std::size_t>(size));
    };
    const JournalRecord& latest = window.back();
    // The zone before the window was durable before the latest record was written.
    if (latest.position >= kWindow * sizes.zone) {
        const auto before = buffer(0, sizes.zone);
        read_zone(file, sizes.stretch, latest.position - kWindow * sizes.zone, before);
        if (zone_digest_of(before, sizes.stretch) != latest.previous_digest)
            return std::nullopt;
    }
    for (const JournalRecord& found : window) {
        SweepZone zone;
        zone.position = found.position;
        zone.size = zone_length(found);
        zone.key_index = found.key_index;
        if (!point.m_zones.empty() && point.m_zones.back().key_after != zone.key_index)
            return std::nullopt;
        zone.bytes = buffer(point.m_zones.size(), zone.size);
        read_zone(file, sizes.stretch, zone.position, zone.bytes);
        // A sector whose checksum is not the old one was rewritten before the stop: it keeps
        // its bytes, and only its key values are counted, by transforming a copy.
        std::uint64_t key_index = zone.key_index;
        std::array<std::uint8_t, kSectorSize> copy;
        for (std::size_t index = 0; index < found.old_sums.size(); ++index) {
            const auto sector = zone.bytes.subspan(
                index * kSectorSize, std::min<std::size_t>(kSectorSize, zone.bytes.size() - index * kSectorSize));
            const auto scratch = std::span(copy).first(sector.size());
            std::copy(sector.begin(), sector.end(), scratch.begin());
            const std::uint64_t after = transform.transform(scratch, key_index);
            if (digest_of(sector) == found.old_sums[index])
                std::copy(scratch.begin(), scratch.end(), sector.begin());
            key_index = after;
        }
        if (zone_digest_of(zone.bytes, sizes.stretch) != found.zone_digest)
            return std::nullopt;
        zone.key_after = key_index;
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

std::span<std::uint8_t> PassEngine::buffer(std::size_t index, std::uint64_t size)
{
    while (m_buffers.size() <= index)
        m_buffers.emplace_back(m_sizes.zone);
    return m_buffers[index].first(static_cast<std::size_t>(size));
}

void PassEngine::write_zone(const SweepZone& zone)
{
    for (std::size_t begin = 0; begin < zone.bytes.size(); begin += m_sizes.stretch) {
        const auto stretch = zone.bytes.subspan(begin, std::min(m_sizes.stretch, zone.bytes.size() - begin));
        m_file.write(zone.position + begin, stretch);
        if (journalled())
            m_file.start_writeback(zone.position + begin, stretch.size());
    }
}

void PassEngine::finish_resumed()
{
    for (const SweepZone& zone : m_resumed->m_zones) {
        if (m_file.length() < zone.position + zone.size)
            throw RunTimeFailure(kFailurePermissionDenied);
        write_zone(zone);
    }
    m_file.synchronise();
    const SweepZone& last = m_resumed->m_zones.back();
    skip_to(last.position + last.size, last.key_after);
    m_resumed.reset();
}

SweepEnd PassEngine::run_passes(StretchTransform& transform, SweepProgress& progress)
{
    const std::uint64_t length = m_file.length();
    progress.bytes_done(m_start_position);
    if (m_resumed) {
        finish_resumed();
        progress.bytes_done(m_start_position);
    }
    if (m_start_position >= length) {
        // A file that grew or shrank meanwhile was changed by someone else during the run.
        if (m_file.length() != length)
            throw RunTimeFailure(kFailurePermissionDenied);
        return SweepEnd::finished;
    }
    Sweep sweep(*this, transform, progress, length);
    return sweep.run();
}

} // namespace vrlx
