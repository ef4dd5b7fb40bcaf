// One record of the journal beside a file being rewritten: which run it is, which file, and the
// zone (a few stretches) that is about to be rewritten, with a checksum of each of its sectors
// as they were, a digest of the zone as it will be and a digest of the next zone as it is. A
// run has up to kWindow zones in flight, so the latest record and the kWindow - 1 before it
// describe the file together: the zones before theirs are done, each sector of theirs is old
// or new, the zones after them untouched. engine/file_rewrite.h gives the whole argument.
#pragma once

#include "core/files/block_file.h"
#include "engine/checksums.h"
#include "engine/pen_fingerprint.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vrlx {

// The largest zone a journal may name, which bounds a record and so a slot.
inline constexpr std::size_t kLargestZone = std::size_t{64} << 20;
// The zones a run has in flight: the record of a zone is written once the zone kWindow before
// it is durable, and the zone once its record is.
inline constexpr std::uint64_t kWindow = 3;
// The slots the records go to in turn: one for each record of the window and one for the
// record being written, so a torn write only ever hits the record the window has left.
inline constexpr std::uint64_t kJournalSlots = kWindow + 1;
// Tool and mode words are at most this long.
inline constexpr std::size_t kRunWordSize = 8;

struct JournalRecord {
    std::uint64_t sequence = 0; // the later of two valid records is the one that holds
    std::string tool; // "VRLX", "VRLXT"
    std::string mode; // "" for VRLX, "E" or "D" for VRLXT
    PenFingerprint pens;
    FileIdentity file;
    std::uint64_t length = 0;
    std::uint64_t zone_size = 0;
    std::uint64_t stretch_size = 0; // the pieces zone digests are taken over
    std::uint64_t window = kWindow;
    std::uint64_t position = 0; // offset of the zone's first byte, a multiple of zone_size
    std::uint64_t key_index = 0; // of that byte
    std::uint64_t zone_digest = 0; // zone_digest_of the zone as rewritten
    std::uint64_t previous_digest = 0; // of the zone `window` zones before, as rewritten; 0 if none
    std::uint64_t next_digest = 0; // untouched_digest_of the next zone's sums as it was; 0 if none
    std::vector<std::uint64_t> old_sums; // of each sector of the zone as it was
};

constexpr std::size_t record_size(std::size_t sums)
{
    return 168 + 8 * sums;
}

// Each slot is a whole number of pages, so a torn write of one cannot reach into another.
inline constexpr std::size_t kSlotSize = (record_size(kLargestZone / kSectorSize) + 4095) / 4096 * 4096;

constexpr std::uint64_t slot_offset(std::uint64_t sequence)
{
    return sequence % kJournalSlots * kSlotSize;
}

// The digest of a zone as the record holds it: of the digests of its stretches of
// `stretch_size` bytes, so that the stretches can be digested apart.
std::uint64_t zone_digest_of(std::span<const std::uint8_t> zone, std::size_t stretch_size);
std::uint64_t zone_digest_of(std::span<const std::uint64_t> stretch_digests);
// The digest of a zone as it was, from the checksums of its sectors.
std::uint64_t untouched_digest_of(std::span<const std::uint64_t> old_sums);

// The zone's length in the file the record describes.
std::uint64_t zone_length(const JournalRecord& record);

// The bytes of the record, ending in a checksum over all of them.
void encode_record(const JournalRecord& record, std::vector<std::uint8_t>& bytes);
// The record at the start of `slot`, or nothing when the slot holds none that is whole (its
// checksum disagrees, as after a torn write) and as the writer writes one: every field in its
// range and agreeing with the others, every byte of the words as the writer leaves them.
std::optional<JournalRecord> decode_record(std::span<const std::uint8_t> slot);
// True when `journal`, the whole of a journal that holds no whole record, could be a run's
// first record cut short by a crash: each of its sectors as the writer wrote it or zero (a
// sector written whole or not at all, into a fresh file), so its first one either zero or
// missing, or starting with the header a first record has.
bool could_be_cut_first_record(std::span<const std::uint8_t> journal);
// The slots of the first two layouts, each with room for a zone of 16 MiB; the third had
// slots of kSlotSize.
inline constexpr std::size_t kEarlierSlotSize = 266240;
// True when `journal`, the start of a journal, holds a record of an earlier layout in one of
// that layout's slots: such a journal is never read by this build.
bool holds_earlier_layout(std::span<const std::uint8_t> journal);

} // namespace vrlx
