// Where a stopped run goes on: the zones of its journal's window, checked against the file and
// then finished; and whether the file stands farther than the journal. What a resume checks,
// and why, is in engine/file_rewrite.h.
#pragma once

#include "engine/journal_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vrlx {

class DataFile;
class StretchTransform;
struct SweepSizes;

// A zone of the sweep: where it is, its key indices, and with a journal what its record holds.
// Its bytes are read again for its write, so only these are kept from its preparing.
struct SweepZone {
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    std::uint64_t key_index = 0;
    std::uint64_t key_after = 0;
    std::vector<std::uint64_t> stretch_keys; // the key index of each stretch's first byte
    std::uint64_t digest = 0; // as rewritten, with a journal
    std::vector<std::uint64_t> stretch_digests; // as rewritten, with a journal
    std::vector<std::uint64_t> old_sums; // with a journal
};

// Whether the file stands farther than the journal whose latest record is `latest`: the zone
// after that record's, which a run writes only once its own record is durable, is no longer
// as the record says it was. Reads that zone, `stretch` bytes at a time.
bool rewritten_past(DataFile& file, const JournalRecord& latest, std::size_t stretch);

class ResumePoint {
public:
    // The zone kWindow before the latest record's must hold what that record says it was
    // rewritten to, and each zone of `window` (oldest first), once each sector whose checksum
    // is still the old one is transformed, what its record says it becomes. Nullopt, with
    // nothing written, when the file does not hold that.
    static std::optional<ResumePoint> find(DataFile& file, const std::vector<JournalRecord>& window, SweepSizes sizes,
                                           StretchTransform& transform);

    // Finishes each zone of the window again as find() did, a stretch of `stretch` bytes at a
    // time, and hands each stretch to write(position, bytes) once it has the digest find()
    // saw: else the file changed behind the lock, 70. Leaves each zone's key_after.
    using Write = std::function<void(std::uint64_t position, std::span<const std::uint8_t> bytes)>;
    void finish(DataFile& file, std::size_t stretch, StretchTransform& transform, const Write& write);

    // Oldest first.
    const std::vector<SweepZone>& zones() const { return m_zones; }

private:
    ResumePoint() = default;

    std::vector<SweepZone> m_zones;
};

} // namespace vrlx
