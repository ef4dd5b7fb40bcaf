// The sweep overlaps the host's writing of one zone with the reading and transforming of the
// next: each stretch of the zone is handed to the host and the host asked to start storing it
// at once, the next zone is read and transformed, and only then does the sweep wait for the
// first to be durable.
#include "engine/pass_engine.h"

#include "ciphers/stretch_transform.h"
#include "core/failures/run_time_failure.h"
#include "core/files/data_file.h"
#include "core/platform/interruption.h"
#include "engine/checksums.h"
#include "engine/journal.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace vrlx {

namespace {

// One read per stretch of `bytes`, which start at `position`.
void read_zone(DataFile& file, std::size_t stretch_size, std::uint64_t position, std::span<std::uint8_t> bytes)
{
    for (std::size_t begin = 0; begin < bytes.size(); begin += stretch_size) {
        const auto stretch = bytes.subspan(begin, std::min(stretch_size, bytes.size() - begin));
        file.read_existing(position + begin, stretch);
    }
}

} // namespace

std::optional<ResumePoint> ResumePoint::find(DataFile& file, const JournalRecord& latest, SweepSizes sizes,
                                             StretchTransform& transform)
{
    ResumePoint point(sizes.zone);
    if (latest.position > 0) {
        const auto before = point.m_buffer.first(sizes.zone);
        read_zone(file, sizes.stretch, latest.position - sizes.zone, before);
        if (digest_of(before) != latest.previous_digest)
            return std::nullopt;
    }
    point.m_position = latest.position;
    point.m_size = zone_length(latest);
    point.m_key_index = latest.key_index;
    const auto bytes = point.m_buffer.first(static_cast<std::size_t>(point.m_size));
    read_zone(file, sizes.stretch, point.m_position, bytes);
    // A sector whose checksum is not the old one was rewritten before the stop: it keeps its
    // bytes, and only its key values are counted, by transforming a copy.
    std::uint64_t key_index = point.m_key_index;
    std::array<std::uint8_t, kSectorSize> copy;
    for (std::size_t index = 0; index < latest.old_sums.size(); ++index) {
        const auto sector =
            bytes.subspan(index * kSectorSize, std::min<std::size_t>(kSectorSize, bytes.size() - index * kSectorSize));
        const auto scratch = std::span(copy).first(sector.size());
        std::copy(sector.begin(), sector.end(), scratch.begin());
        const std::uint64_t after = transform.transform(scratch, key_index);
        if (digest_of(sector) == latest.old_sums[index])
            std::copy(scratch.begin(), scratch.end(), sector.begin());
        key_index = after;
    }
    if (digest_of(bytes) != latest.zone_digest)
        return std::nullopt;
    point.m_key_after = key_index;
    point.m_digest = latest.zone_digest;
    return point;
}

PassEngine::PassEngine(DataFile& file, SweepSizes sizes) : m_file(file), m_sizes(sizes)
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
    m_buffer.emplace(std::move(resume.m_buffer));
    m_resumed = Zone{.position = resume.m_position,
                     .size = resume.m_size,
                     .key_index = resume.m_key_index,
                     .key_after = resume.m_key_after,
                     .digest = resume.m_digest};
    m_start_previous_digest = journal.latest().previous_digest;
    m_start_position = resume.m_position;
    m_start_key_index = resume.m_key_index;
}

void PassEngine::skip_to(std::uint64_t position, std::uint64_t key_index)
{
    m_start_position = position;
    m_start_key_index = key_index;
}

std::span<std::uint8_t> PassEngine::buffer(std::uint64_t size)
{
    if (!m_buffer)
        m_buffer.emplace(m_sizes.zone);
    return m_buffer->first(static_cast<std::size_t>(size));
}

void PassEngine::write_zone(const Zone& zone)
{
    const auto bytes = buffer(zone.size);
    for (std::size_t begin = 0; begin < bytes.size(); begin += m_sizes.stretch) {
        const auto stretch = bytes.subspan(begin, std::min(m_sizes.stretch, bytes.size() - begin));
        m_file.write(zone.position + begin, stretch);
        if (journalled())
            m_file.start_writeback(zone.position + begin, stretch.size());
    }
}

PassEngine::Zone PassEngine::prepare(std::uint64_t length, std::uint64_t position, std::uint64_t key_index,
                                     StretchTransform& transform)
{
    Zone zone{.position = position,
              .size = std::min<std::uint64_t>(m_sizes.zone, length - position),
              .key_index = key_index,
              .key_after = key_index};
    const auto bytes = buffer(zone.size);
    if (journalled()) {
        m_record.old_sums.resize(sectors_in(zone.size));
        m_digest.restart();
    }
    // Stretch by stretch, so that each is summed and transformed while it is in the caches.
    for (std::size_t begin = 0; begin < bytes.size(); begin += m_sizes.stretch) {
        const auto stretch = bytes.subspan(begin, std::min(m_sizes.stretch, bytes.size() - begin));
        m_file.read_existing(position + begin, stretch);
        if (journalled())
            sector_sums(stretch, std::span(m_record.old_sums).subspan(begin / kSectorSize, sectors_in(stretch.size())));
        zone.key_after = transform.transform(stretch, zone.key_after);
        if (journalled())
            m_digest.add(stretch);
    }
    if (journalled())
        zone.digest = m_digest.value();
    return zone;
}

void PassEngine::record(const Zone& zone, std::uint64_t previous_digest)
{
    m_record.position = zone.position;
    m_record.key_index = zone.key_index;
    m_record.zone_digest = zone.digest;
    m_record.previous_digest = previous_digest;
    m_journal->write(m_record);
}

SweepEnd PassEngine::run_passes(StretchTransform& transform, SweepProgress& progress)
{
    const std::uint64_t length = m_file.length();
    progress.bytes_done(m_start_position);
    if (m_start_position >= length)
        return SweepEnd::finished;

    Zone zone;
    if (m_resumed) {
        zone = *m_resumed;
    } else {
        zone = prepare(length, m_start_position, m_start_key_index, transform);
        if (journalled())
            record(zone, m_start_previous_digest);
    }
    for (;;) {
        // Another process may cut the file short at any time; the sweep never writes past its
        // end, where the bytes written would make a file that never was.
        if (m_file.length() < zone.position + zone.size)
            throw RunTimeFailure(kFailurePermissionDenied);
        write_zone(zone);
        const std::uint64_t done = zone.position + zone.size;
        std::optional<Zone> next;
        if (done < length)
            next = prepare(length, done, zone.key_after, transform);
        if (journalled())
            m_file.synchronise();
        progress.bytes_done(done);
        if (!next) {
            // A file that grew or shrank meanwhile was changed by someone else during the run.
            if (m_file.length() != length)
                throw RunTimeFailure(kFailurePermissionDenied);
            return SweepEnd::finished;
        }
        if (journalled() && m_interruption->requested())
            return SweepEnd::interrupted;
        if (journalled())
            record(*next, zone.digest);
        zone = *next;
    }
}

} // namespace vrlx
