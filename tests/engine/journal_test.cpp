// Which journal a file has and what its bytes say: a name that always fits a directory entry,
// the latest whole record in the slot its number chooses with the records before it that its
// window needs, a journal with no whole record or an incomplete window refused once it
// reaches where only a second record goes, or within the first slot unless a crash could
// have cut it from a first record, and the file known by its inode whatever device number it
// comes back under.
#include "engine/journal.h"

#include "core/keys/pen_list.h"
#include "engine/journal_record.h"
#include "engine/journal_refusal.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

JournalRecord record_numbered(std::uint64_t sequence)
{
    JournalRecord record;
    record.sequence = sequence;
    record.tool = "VRLX";
    record.file = {.device = 7, .inode = 99};
    record.length = 8000;
    record.zone_size = 1024;
    record.stretch_size = 512;
    record.position = 1024 * sequence;
    record.key_index = record.position;
    record.old_sums = {sequence, sequence + 1};
    return record;
}

// The first record of a run over zones of 64 KiB: three sectors, the last one short.
Bytes first_record()
{
    JournalRecord record = record_numbered(0);
    record.tool = "VRLXT";
    record.mode = "E";
    record.length = 200000;
    record.zone_size = 65536;
    record.old_sums.assign(128, 0);
    for (std::uint64_t sector = 0; sector < record.old_sums.size(); ++sector)
        record.old_sums[sector] = 0x9E3779B97F4A7C15 * (sector + 1);
    Bytes bytes;
    encode_record(record, bytes);
    return bytes;
}

// `bytes` cut to `size`, with the sector at each of `lost` zero and the byte at each of
// `flipped` changed.
Bytes altered(Bytes bytes, std::size_t size, std::initializer_list<std::size_t> lost,
              std::initializer_list<std::size_t> flipped = {})
{
    bytes.resize(size);
    for (const std::size_t sector : lost)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(512 * sector),
                    std::min<std::size_t>(512, size - 512 * sector), 0);
    for (const std::size_t at : flipped)
        bytes[at] ^= 0x10;
    return bytes;
}

// The bytes of a journal with these records, each in the slot at `offsets`.
Bytes journal_of(const std::vector<std::pair<JournalRecord, std::uint64_t>>& records, std::size_t size)
{
    Bytes journal(size, 0);
    for (const auto& [record, offset] : records) {
        Bytes bytes;
        encode_record(record, bytes);
        std::copy(bytes.begin(), bytes.end(), journal.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return journal;
}

TEST(JournalName, AlwaysFitsADirectoryEntry)
{
    EXPECT_EQ(journal_name_for("DATA.BIN"), ".DATA.BIN.vrlx-journal");
    const std::string longest_plain(241, 'a');
    EXPECT_EQ(journal_name_for(longest_plain), "." + longest_plain + ".vrlx-journal");
    for (const std::size_t length : {242, 250, 255}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'a');
        const std::string journal = journal_name_for(name);
        EXPECT_LE(journal.size(), 255u);
        EXPECT_TRUE(journal.starts_with(".vrlx-journal-")) << journal;
        EXPECT_EQ(journal_name_for(name), journal);
        EXPECT_NE(journal_name_for(std::string(length - 1, 'a') + "b"), journal);
    }
}

TEST(JournalContents, LatestWholeRecordInItsOwnSlotWithItsWindowOrDamagedPastTheFirstSlot)
{
    const std::size_t one_record = 400;
    const std::size_t all_slots = 3 * kSlotSize + one_record;
    const auto in_own_slots = [&](std::initializer_list<std::uint64_t> sequences) {
        std::vector<std::pair<JournalRecord, std::uint64_t>> records;
        for (const std::uint64_t sequence : sequences)
            records.emplace_back(record_numbered(sequence), slot_offset(sequence));
        return journal_of(records, all_slots);
    };
    enum class Damage { none, no_whole_record, incomplete_window };
    struct Case {
        const char* what;
        Bytes journal;
        std::optional<std::uint64_t> latest;
        std::size_t window;
        Damage damage;
    };
    const Case cases[] = {
        {"fresh", {}, std::nullopt, 0, Damage::none},
        {"the first record", journal_of({{record_numbered(0), 0}}, one_record), 0, 1, Damage::none},
        {"the first record cut by a crash", Bytes(one_record, 0), std::nullopt, 0, Damage::none},
        {"two records", in_own_slots({0, 1}), 1, 2, Damage::none},
        {"four records, the window the last three", in_own_slots({0, 1, 2, 3}), 3, 3, Damage::none},
        {"the fifth over the first", in_own_slots({4, 1, 2, 3}), 4, 3, Damage::none},
        {"the latest torn, over the record the window had left", in_own_slots({4, 5, 3}), 5, 3, Damage::none},
        {"a record of the window lost", in_own_slots({4, 1, 3}), std::nullopt, 0, Damage::incomplete_window},
        {"an older record in the slot the window left", in_own_slots({0, 5, 6, 7}), std::nullopt, 0,
         Damage::incomplete_window},
        {"another run's record in the slot the window left",
         [&] {
             JournalRecord other = record_numbered(3);
             other.tool = "VRLXT";
             other.mode = "D";
             return journal_of({{record_numbered(4), slot_offset(4)},
                                {record_numbered(5), slot_offset(5)},
                                {record_numbered(6), slot_offset(6)},
                                {other, slot_offset(3)}},
                               all_slots);
         }(),
         std::nullopt, 0, Damage::incomplete_window},
        {"cut short of the last slot its records reached",
         [&] {
             Bytes cut = in_own_slots({4, 5, 6});
             cut.resize(slot_offset(6) + record_size(2));
             return cut;
         }(),
         std::nullopt, 0, Damage::incomplete_window},
        {"all damaged", Bytes(all_slots, 0x5A), std::nullopt, 0, Damage::no_whole_record},
        {"a record in another record's slot", journal_of({{record_numbered(1), 0}}, one_record), std::nullopt, 0,
         Damage::no_whole_record},
        {"the only record in the wrong slot past the first", journal_of({{record_numbered(0), kSlotSize}}, all_slots),
         std::nullopt, 0, Damage::no_whole_record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JournalContents contents = read_journal(c.journal, c.journal.size());
        ASSERT_EQ(contents.latest.has_value(), c.latest.has_value());
        if (c.latest) {
            EXPECT_EQ(contents.latest->sequence, *c.latest);
        }
        EXPECT_EQ(contents.window.size(), c.window);
        EXPECT_EQ(contents.damaged, c.damage != Damage::none);
        EXPECT_EQ(contents.window_incomplete, c.damage == Damage::incomplete_window);
    }
}

TEST(JournalContents, WithinTheFirstSlotOnlyWhatACrashCutFromTheFirstRecordIsThrownAway)
{
    // A crash leaves each sector of the first record as written, or zero where a later one
    // reached the disk, or not there at the end.
    const Bytes record = first_record();
    const std::size_t whole = record.size();
    ASSERT_GT(whole, 1024U);
    ASSERT_TRUE(read_journal(record, whole).latest.has_value());
    struct Case {
        const char* what;
        Bytes journal;
        bool damaged;
    };
    const Case cases[] = {
        {"its last sector missing", altered(record, 1024, {}), false},
        {"only its first sector", altered(record, 512, {}), false},
        {"its middle sector zero", altered(record, whole, {1}), false},
        {"its first sector zero", altered(record, whole, {0}), false},
        {"zeros of a slot's length", Bytes(kSlotSize, 0), false},
        {"a byte flipped in its sums", altered(record, whole, {}, {700}), true},
        {"a byte flipped in its checksum", altered(record, whole, {}, {whole - 3}), true},
        {"a byte flipped in its header, cut", altered(record, 1024, {}, {100}), true},
        {"another sequence number, cut", altered(record, 1024, {}, {8}), true},
        {"a tool word not as written, cut", altered(record, 1024, {}, {21}), true},
        {"cut inside a sector", altered(record, 700, {}), true},
        {"cut inside its header", altered(record, 100, {}), true},
        {"more than the record, a sector of it zero",
         [&] {
             Bytes longer = altered(record, whole, {1});
             longer.resize(whole + 512, 0x33);
             return longer;
         }(),
         true},
        {"garbage of less than a slot", testing::random_bytes<Bytes>(3000, 5), true},
        {"garbage of a slot's length", testing::random_bytes<Bytes>(kSlotSize, 6), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JournalContents contents = read_journal(c.journal, c.journal.size());
        EXPECT_FALSE(contents.latest.has_value());
        EXPECT_EQ(contents.damaged, c.damaged);
    }
}

TEST(JournalMismatch, TheFileIsItsInodeWhateverItsDevice)
{
    PenList pens;
    pens.add(5.0f);
    JournalRecord found = record_numbered(0);
    found.pens = fingerprint_of(pens, fresh_salt());
    JournalRecord run = found;
    run.file.device = 8;
    EXPECT_EQ(mismatch_between(found, run, pens), JournalMismatch::none);
    run.file.inode = 100;
    EXPECT_EQ(mismatch_between(found, run, pens), JournalMismatch::other_file);
}

} // namespace
} // namespace vrlx
