// One record of the journal beside a file being rewritten: which run it is, which file, and the
// zone (a few stretches) that is about to be rewritten, with a checksum of each of its sectors
// as they were. Everything before the zone is done, everything after it untouched.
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
inline constexpr std::size_t kLargestZone = std::size_t{16} << 20;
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
    std::uint64_t position = 0; // offset of the zone's first byte, a multiple of zone_size
    std::uint64_t key_index = 0; // of that byte
    std::uint64_t zone_digest = 0; // of the whole zone as rewritten
    std::uint64_t previous_digest = 0; // of the stretch before the zone as rewritten; 0 at the start
    std::vector<std::uint64_t> old_sums; // of each sector of the zone as it was
};

constexpr std::size_t record_size(std::size_t sums)
{
    return 144 + 8 * sums;
}

// Two slots, used in turn, so that writing a record never touches the one before it. Each is
// a whole number of pages, so a torn write of one cannot reach into the other.
inline constexpr std::size_t kSlotSize = (record_size(kLargestZone / kSectorSize) + 4095) / 4096 * 4096;

constexpr std::uint64_t slot_offset(std::uint64_t sequence)
{
    return sequence % 2 * kSlotSize;
}

// The zone's length in the file the record describes.
std::uint64_t zone_length(const JournalRecord& record);

// The bytes of the record, ending in a checksum over all of them.
void encode_record(const JournalRecord& record, std::vector<std::uint8_t>& bytes);
// The record at the start of `slot`, or nothing when the slot holds none that is whole (its
// checksum disagrees, as after a torn write) and consistent.
std::optional<JournalRecord> decode_record(std::span<const std::uint8_t> slot);

} // namespace vrlx
