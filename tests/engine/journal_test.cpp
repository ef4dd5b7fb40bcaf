// Which journal a file has and what its bytes say: a name that always fits a directory entry,
// the latest whole record in the slot its number chooses, a journal with no whole record
// refused once it reaches where only a second record goes, and the file known by its inode
// whatever device number it comes back under.
#include "engine/journal.h"

#include "core/tool/pen_list.h"
#include "engine/journal_record.h"
#include "engine/journal_refusal.h"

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
    record.length = 3000;
    record.zone_size = 1024;
    record.position = 1024 * (sequence % 3);
    record.old_sums = {sequence, sequence + 1};
    return record;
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

TEST(JournalContents, LatestWholeRecordInItsOwnSlotOrDamagedPastTheFirstSlot)
{
    const std::size_t one_record = 400;
    const std::size_t two_slots = kSlotSize + one_record;
    struct Case {
        const char* what;
        Bytes journal;
        std::optional<std::uint64_t> latest;
        bool damaged;
    };
    const Case cases[] = {
        {"fresh", {}, std::nullopt, false},
        {"the first record", journal_of({{record_numbered(0), 0}}, one_record), 0, false},
        {"the first record cut by a crash", Bytes(one_record, 0), std::nullopt, false},
        {"two records", journal_of({{record_numbered(0), 0}, {record_numbered(1), kSlotSize}}, two_slots), 1, false},
        {"the third over the first", journal_of({{record_numbered(2), 0}, {record_numbered(1), kSlotSize}}, two_slots),
         2, false},
        {"the second torn", journal_of({{record_numbered(0), 0}}, two_slots), 0, false},
        {"both damaged", Bytes(two_slots, 0x5A), std::nullopt, true},
        {"a record in the other record's slot", journal_of({{record_numbered(1), 0}}, one_record), std::nullopt, false},
        {"the only record in the wrong slot past the first", journal_of({{record_numbered(0), kSlotSize}}, two_slots),
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JournalContents contents = read_journal(c.journal, c.journal.size());
        ASSERT_EQ(contents.latest.has_value(), c.latest.has_value());
        if (c.latest) {
            EXPECT_EQ(contents.latest->sequence, *c.latest);
        }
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
