// A journal record read back as written, and refused whole when any byte of it is not what
// was written (a torn write) or its fields cannot describe a zone of the file.
#include "engine/journal_record.h"

#include <gtest/gtest.h>

#include <functional>

namespace vrlx {
namespace {

JournalRecord sample_record()
{
    JournalRecord record;
    record.sequence = 41;
    record.tool = "VRLXT";
    record.mode = "E";
    for (std::size_t index = 0; index < record.pens.salt.size(); ++index) {
        record.pens.salt[index] = static_cast<std::uint8_t>(index * 7 + 1);
        record.pens.digest[index] = static_cast<std::uint8_t>(index * 13 + 5);
    }
    record.file = {.device = 0x0102030405060708, .inode = 0x1112131415161718};
    record.zone_size = 3072;
    record.stretch_size = 1024;
    record.position = 41 * record.zone_size;
    record.length = record.position + record.zone_size + 1000;
    record.key_index = record.position - 999;
    record.zone_digest = 0xAAAA5555AAAA5555;
    record.previous_digest = 0x0123456789ABCDEF;
    record.next_digest = 0xFEDCBA9876543210;
    record.old_sums = {1, 2, 3, 0xFFFFFFFFFFFFFFFF, 5, 6};
    return record;
}

// Pads the encoded record with zeros to a full slot, the form decode_record is given throughout
// these tests. A record longer than kSlotSize would be cut here without notice, so the largest one
// has its size checked before it is passed in.
std::vector<std::uint8_t> slot_holding(const JournalRecord& record)
{
    std::vector<std::uint8_t> bytes;
    encode_record(record, bytes);
    bytes.resize(kSlotSize, 0);
    return bytes;
}

void expect_same(const JournalRecord& read, const JournalRecord& written)
{
    EXPECT_EQ(read.sequence, written.sequence);
    EXPECT_EQ(read.tool, written.tool);
    EXPECT_EQ(read.mode, written.mode);
    EXPECT_EQ(read.pens, written.pens);
    EXPECT_EQ(read.file, written.file);
    EXPECT_EQ(read.length, written.length);
    EXPECT_EQ(read.zone_size, written.zone_size);
    EXPECT_EQ(read.stretch_size, written.stretch_size);
    EXPECT_EQ(read.window, written.window);
    EXPECT_EQ(read.position, written.position);
    EXPECT_EQ(read.key_index, written.key_index);
    EXPECT_EQ(read.zone_digest, written.zone_digest);
    EXPECT_EQ(read.previous_digest, written.previous_digest);
    EXPECT_EQ(read.next_digest, written.next_digest);
    EXPECT_EQ(read.old_sums, written.old_sums);
}

TEST(JournalRecord, ReadsBackAsWritten)
{
    const JournalRecord record = sample_record();
    const auto read = decode_record(slot_holding(record));
    ASSERT_TRUE(read.has_value());
    expect_same(*read, record);
}

// Changes one byte at a time in a fresh slot, over the encoded length only; the zero padding after
// it is not tried.
TEST(JournalRecord, AnyChangedByteMakesItUnreadable)
{
    const JournalRecord record = sample_record();
    std::vector<std::uint8_t> bytes;
    encode_record(record, bytes);
    const std::size_t size = bytes.size();
    for (std::size_t index = 0; index < size; ++index) {
        SCOPED_TRACE(index);
        auto slot = slot_holding(record);
        // Exclusive or with a nonzero value changes the byte whatever it held, which storing a
        // fixed value would not.
        slot[index] ^= 0x20;
        EXPECT_FALSE(decode_record(slot).has_value());
    }
    // As a torn write leaves it: the first part new, the rest of an older record.
    JournalRecord older = record;
    // Sequence 39 and six sums of 9 against 41 and the sample's own six. The number of sums is the
    // same, so both records have the same layout and the mixed slot differs from a good one in its
    // contents alone.
    older.sequence -= 2;
    older.old_sums.assign(6, 9);
    auto torn = slot_holding(older);
    const auto newer = slot_holding(record);
    std::copy(newer.begin(), newer.begin() + 100, torn.begin());
    EXPECT_FALSE(decode_record(torn).has_value());
}

TEST(JournalRecord, FieldsThatDescribeNoZoneAreRefused)
{
    const std::pair<const char*, std::function<void(JournalRecord&)>> cases[] = {
        {"stretch not whole sectors", [](JournalRecord& r) { r.zone_size += 1; }},
        {"stretch too large", [](JournalRecord& r) { r.zone_size = kLargestZone * 2; }},
        {"zone not at a stretch", [](JournalRecord& r) { r.position += 512; }},
        {"zone past the end", [](JournalRecord& r) { r.length = r.position; }},
        {"sums for another zone size", [](JournalRecord& r) { r.old_sums.pop_back(); }},
        {"digest pieces larger than the zone", [](JournalRecord& r) { r.stretch_size = r.zone_size * 2; }},
        {"digest pieces not whole sectors", [](JournalRecord& r) { r.stretch_size -= 1; }},
        {"another number of zones in flight", [](JournalRecord& r) { r.window = kWindow + 1; }},
        {"a tool the writer never names", [](JournalRecord& r) { r.tool = "VRLY"; }},
        {"no tool", [](JournalRecord& r) { r.tool = ""; }},
        {"a mode of the other tool", [](JournalRecord& r) { r.mode = ""; }},
        {"a mode of no tool", [](JournalRecord& r) { r.mode = "X"; }},
        {"a number not its zone's", [](JournalRecord& r) { r.sequence += 1; }},
        {"more keys before the zone than bytes", [](JournalRecord& r) { r.key_index = r.position + 1; }},
        {"a binary zone not at its byte's key",
         [](JournalRecord& r) {
             r.tool = "VRLX";
             r.mode = "";
         }},
        {"a digest of a zone before the first",
         [](JournalRecord& r) {
             r.position = 2 * r.zone_size;
             r.sequence = 2;
             r.key_index = 0;
         }},
        {"a digest of a zone after the last", [](JournalRecord& r) { r.length = r.position + 1000; }},
    };
    for (const auto& [why, change] : cases) {
        SCOPED_TRACE(why);
        JournalRecord record = sample_record();
        change(record);
        EXPECT_FALSE(decode_record(slot_holding(record)).has_value());
    }
}

TEST(JournalRecord, AWordWithBytesAfterItsEndIsRefusedThoughItsChecksumHolds)
{
    const JournalRecord record = sample_record();
    std::vector<std::uint8_t> bytes;
    encode_record(record, bytes);
    constexpr std::size_t kToolAt = 16;
    constexpr std::size_t kModeAt = 24;
    for (const std::size_t at : {kToolAt + record.tool.size() + 1, kModeAt + 7}) {
        SCOPED_TRACE(at);
        auto altered = bytes;
        altered[at] = 'X';
        const std::size_t covered = altered.size() - 8;
        const std::uint64_t checksum = digest_of(std::span(altered).first(covered));
        for (std::size_t byte = 0; byte < 8; ++byte)
            altered[covered + byte] = static_cast<std::uint8_t>(checksum >> (8 * byte));
        EXPECT_FALSE(decode_record(altered).has_value());
    }
}

TEST(JournalRecord, TheLargestRecordFitsItsSlotAndSlotsArePages)
{
    JournalRecord record = sample_record();
    record.zone_size = kLargestZone;
    record.position = record.sequence * kLargestZone;
    record.length = record.position + kLargestZone;
    record.next_digest = 0;
    record.old_sums.assign(kLargestZone / kSectorSize, 7);
    std::vector<std::uint8_t> bytes;
    encode_record(record, bytes);
    EXPECT_LE(bytes.size(), kSlotSize);
    EXPECT_TRUE(decode_record(slot_holding(record)).has_value());
    EXPECT_EQ(kSlotSize % 4096, 0u);
    // A record never lands on any of the kWindow before it.
    for (std::uint64_t back = 1; back <= kWindow; ++back)
        EXPECT_NE(slot_offset(record.sequence), slot_offset(record.sequence - back));
}

TEST(JournalRecord, ARecordOfAnEarlierLayoutIsToldApartInAnyOfItsSlotsAndNeverRead)
{
    const auto slot = slot_holding(sample_record());
    std::vector<std::uint8_t> journal(kJournalSlots * kSlotSize, 0);
    std::copy(slot.begin(), slot.end(), journal.begin());
    EXPECT_FALSE(holds_earlier_layout(journal));
    const std::pair<std::string_view, std::size_t> layouts[] = {
        {"VRLXJNL1", kEarlierSlotSize}, {"VRLXJNL2", kEarlierSlotSize}, {"VRLXJNL3", kSlotSize}};
    for (const auto& [earlier, slot_size] : layouts) {
        for (std::size_t number = 0; number < 4; ++number) {
            auto old = journal;
            std::copy(earlier.begin(), earlier.end(), old.begin() + static_cast<std::ptrdiff_t>(number * slot_size));
            EXPECT_TRUE(holds_earlier_layout(old)) << earlier << " in slot " << number;
            EXPECT_FALSE(holds_earlier_layout(std::span(old).first(number * slot_size + 4)));
        }
        auto old = slot;
        std::copy(earlier.begin(), earlier.end(), old.begin());
        EXPECT_FALSE(decode_record(old).has_value());
    }
}

// The 3000 bytes are cut into 1024, 1024 and a short last piece of 952. Digesting the zone in one
// call must equal combining the digests of those pieces, as a run that collects them one by one
// would.
TEST(JournalRecord, AZoneDigestIsTakenOverItsStretchesDigests)
{
    std::vector<std::uint8_t> zone(3000);
    for (std::size_t index = 0; index < zone.size(); ++index)
        zone[index] = static_cast<std::uint8_t>(index * 31 + 7);
    const std::span<const std::uint8_t> bytes(zone);
    const std::uint64_t pieces[] = {digest_of(bytes.first(1024)), digest_of(bytes.subspan(1024, 1024)),
                                    digest_of(bytes.subspan(2048))};
    EXPECT_EQ(zone_digest_of(bytes, 1024), zone_digest_of(pieces));
    // The piece size is part of the digest, so a resume must take the run's own.
    EXPECT_NE(zone_digest_of(bytes, 1024), zone_digest_of(bytes, 2048));
    // Byte 2999 is the last of the short piece, so this also shows that the partial stretch is
    // covered. The span sees the change, while the digests in pieces were taken before it.
    zone[2999] ^= 1;
    EXPECT_NE(zone_digest_of(bytes, 1024), zone_digest_of(pieces));
}

} // namespace
} // namespace vrlx
