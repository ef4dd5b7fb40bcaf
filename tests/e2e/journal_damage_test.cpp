// Journals that are not as a run left them, taken from one recorded run of every front end:
// the newest record damaged, the journal cut to an earlier record's end, an older journal of
// the same file put back. The same command then refuses with the file and the journal as they
// were, or, where the journal still tells the truth, finishes with the bytes of a run never
// interrupted; it never ends normally with any other file.
#include "tests/e2e/front_end_run.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace vrlx {
namespace {

using namespace testing;

// Eight zones of 64 sectors, so that the slots are written twice over and a record spans two
// sectors.
constexpr SweepSizes kSizes{.zone = 32 * 1024, .stretch = 8 * 1024};
constexpr std::uint64_t kZones = 8;
constexpr std::size_t kLength = (kZones - 1) * kSizes.zone + 1000;
constexpr std::size_t kRecordSize = record_size(kSizes.zone / kSectorSize);

const RewriteCommand kCommands[] = {
    {.kind = {CipherFormat::binary}, .pens = {1234.5f}, .sizes = kSizes},
    {.kind = {CipherFormat::text, Direction::encrypt}, .pens = {5.0f, 17.25f}, .sizes = kSizes},
};

// The file and its journal at one moment of the run.
struct Moment {
    Bytes data;
    Bytes journal;
};

// What a run left at its records and writes: before zone k's first write (its record the
// newest), after zone k's last write (its record still the newest), and at the end, just
// before the journal goes.
struct RecordedRun {
    std::map<std::uint64_t, Moment> before_zone;
    std::map<std::uint64_t, Moment> after_zone;
    Moment end;
    Bytes finished;
};

RecordedRun record_run(const FrontEnd& front_end, const RewriteCommand& command, const Bytes& original)
{
    RecordedRun recorded;
    FakeFileSystem disk;
    disk.add_file(kDataPath, original);
    std::uint64_t records = 0;
    disk.watch_calls([&](const FakeCall& call) {
        const auto now = [&] { return Moment{disk.contents(kDataPath), disk.contents(kJournalPath)}; };
        if (call.operation == FakeOperation::write && call.path == kDataPath && call.offset % kSizes.zone == 0)
            recorded.before_zone.emplace(static_cast<std::uint64_t>(call.offset) / kSizes.zone, now());
        if (call.operation == FakeOperation::write && call.path == kJournalPath && records++ > 0)
            recorded.after_zone.emplace(records - 2, now());
        if (call.operation == FakeOperation::remove && call.path == kJournalPath)
            recorded.end = now();
    });
    EXPECT_EQ(front_end.run(disk, command, no_interruption()).status, 0);
    disk.watch_calls({});
    recorded.after_zone.emplace(kZones - 1, recorded.end);
    recorded.finished = disk.contents(kDataPath);
    return recorded;
}

Bytes flipped(Bytes bytes, std::size_t at)
{
    bytes.at(at) ^= 0x04;
    return bytes;
}

Bytes sector_zeroed(Bytes bytes, std::size_t at)
{
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), std::min(kSectorSize, bytes.size() - at), 0);
    return bytes;
}

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Where record `sequence` ends in its slot.
std::size_t end_of_record(std::uint64_t sequence)
{
    return static_cast<std::size_t>(slot_offset(sequence)) + kRecordSize;
}

// Refused as a journal the file has gone past, or as one no run leaves; or finished.
enum class Outcome { behind, damaged, finished };

struct Case {
    std::string what;
    Moment start;
    Outcome outcome;
};

std::vector<Case> cases_of(const RecordedRun& run)
{
    const Moment& written = run.after_zone.at(3);
    const Moment& unwritten = run.before_zone.at(3);
    const std::size_t newest = slot_offset(3);
    std::vector<Case> cases = {
        {"the newest record's first sector zeroed, its zone written",
         {written.data, sector_zeroed(written.journal, newest)},
         Outcome::behind},
        {"the newest record's last sector zeroed, its zone written",
         {written.data, sector_zeroed(written.journal, newest + kSectorSize)},
         Outcome::behind},
        {"a byte flipped in the newest record before its zone was written",
         {unwritten.data, flipped(unwritten.journal, newest + 130)},
         Outcome::finished},
        {"cut to the end of the first record, two zones written",
         {run.after_zone.at(1).data, cut(run.after_zone.at(1).journal, end_of_record(0))},
         Outcome::behind},
        {"cut to the end of the second record, three zones written",
         {run.after_zone.at(2).data, cut(run.after_zone.at(2).journal, end_of_record(1))},
         Outcome::behind},
        {"at the end, cut to the end of the first slot's record",
         {run.end.data, cut(run.end.journal, end_of_record(4))},
         Outcome::damaged},
        {"at the end, cut to the end of the third slot's record",
         {run.end.data, cut(run.end.journal, end_of_record(6))},
         Outcome::damaged},
        {"an earlier kill's journal put back, the run gone on",
         {run.after_zone.at(5).data, run.after_zone.at(2).journal},
         Outcome::behind},
        {"an earlier kill's journal put back, its next zone begun",
         {run.before_zone.at(4).data, run.after_zone.at(2).journal},
         Outcome::behind},
        {"an earlier kill's journal put back after the run finished",
         {run.finished, run.after_zone.at(4).journal},
         Outcome::behind},
        {"the journal of the run's end put back after it finished", {run.finished, run.end.journal}, Outcome::finished},
    };
    // Any byte of the newest record, once its zone is written.
    for (std::size_t at = 0; at < kRecordSize; at += 7)
        cases.push_back({"byte " + std::to_string(at) + " of the newest record flipped, its zone written",
                         {written.data, flipped(written.journal, newest + at)},
                         Outcome::behind});
    return cases;
}

TEST(JournalDamage, AJournalNotAsTheRunLeftItIsRefusedWithNothingChangedUnlessItStillTellsTheTruth)
{
    int runs = 0;
    for (const RewriteCommand& command : kCommands) {
        const Bytes original = random_bytes<Bytes>(kLength, 21);
        const Bytes expected = passes_one_by_one(command, original);
        for (const FrontEnd& front_end : front_ends_for(command.kind.format)) {
            SCOPED_TRACE(front_end.name);
            const RecordedRun recorded = record_run(front_end, command, original);
            ASSERT_EQ(recorded.finished, expected);
            ASSERT_EQ(recorded.before_zone.size(), kZones);
            ASSERT_EQ(recorded.after_zone.size(), kZones);
            for (const Case& c : cases_of(recorded)) {
                SCOPED_TRACE(c.what);
                FakeFileSystem disk;
                disk.add_file(kDataPath, c.start.data);
                disk.add_file(kJournalPath, c.start.journal);
                const FrontEndRun run = front_end.run(disk, command, no_interruption());
                ++runs;
                if (run.status == 0) {
                    ASSERT_EQ(disk.contents(kDataPath), expected) << "ended normally with a wrong file";
                }
                if (c.outcome == Outcome::finished) {
                    EXPECT_EQ(run.status, 0) << run.output;
                    EXPECT_FALSE(disk.exists(kJournalPath));
                    continue;
                }
                EXPECT_EQ(run.status, front_end.status_for_failure(70)) << run.output;
                EXPECT_TRUE(front_end.reported(run)) << run.output;
                const char* said = c.outcome == Outcome::behind ? "is behind this file" : "is damaged";
                EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
                EXPECT_EQ(disk.contents(kDataPath), c.start.data);
                EXPECT_EQ(disk.contents(kJournalPath), c.start.journal);
            }
        }
    }
    std::cout << "damaged, cut and older journals run: " << runs << "\n";
}

} // namespace
} // namespace vrlx
