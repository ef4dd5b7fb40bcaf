// A zone of the window is finished the same way twice, once to check it and once to write
// it, so that nothing is written before every zone of the window is found as its record says.
#include "engine/resume_point.h"

#include "ciphers/stretch_transform.h"
#include "core/files/data_file.h"
#include "engine/changed_behind_lock.h"
#include "engine/checksums.h"
#include "engine/pass_engine.h"
#include "engine/stretch_buffer.h"

#include <algorithm>
#include <array>

namespace vrlx {

namespace {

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

void ResumePoint::finish(DataFile& file, std::size_t stretch, StretchTransform& transform, const Write& write)
{
    StretchBuffer scratch(stretch);
    for (SweepZone& zone : m_zones) {
        if (file.length() < zone.position + zone.size)
            fail_changed_behind_lock();
        finish_window_zone(
            file, stretch, zone, transform, scratch,
            [&](std::size_t number, std::uint64_t position, std::span<const std::uint8_t> bytes, std::uint64_t digest) {
                // As it was checked, or the file changed behind the lock.
                if (digest != zone.stretch_digests[number])
                    fail_changed_behind_lock();
                write(position, bytes);
            });
    }
}

} // namespace vrlx
