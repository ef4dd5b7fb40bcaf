// A whole rewrite with its journal over the in-memory file system, told through a recording
// observer: a normal run leaves nothing behind, a stopped or failed run is finished by the same
// run and by no other, and a journal that does not fit the file is refused with the file left
// alone.
#include "engine/file_rewrite.h"

#include "engine/journal_record.h"
#include "tests/engine/engine_run.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

namespace vrlx {
namespace {

using namespace testing;

constexpr SweepSizes kSizes{.zone = 4096, .stretch = 1024};
constexpr std::size_t kZone = kSizes.zone;
constexpr std::size_t kLength = 5 * kZone + 700;

EngineCommand command_of(Cipher cipher, std::vector<float> pens)
{
    return {.cipher = cipher, .pens = std::move(pens), .name = "\\DATA.BIN ", .sizes = kSizes};
}

// Refused with `finding`, with the file and its journal as they were before the run.
void expect_refused_leaving(const EngineRun& refused, JournalFinding finding, FakeFileSystem& disk, const Bytes& file,
                            const Bytes& journal)
{
    EXPECT_TRUE(refused.refused_with(finding)) << refused.failure;
    EXPECT_EQ(disk.contents(kDataPath), file);
    EXPECT_EQ(disk.contents(kJournalPath), journal);
}

class FileRewriteTest : public ::testing::Test {
protected:
    FileRewriteTest() { disk.add_file(kDataPath, original); }

    // A run of `command` stopped once its first zone is durable.
    EngineRun stopped_run(const EngineCommand& command)
    {
        InterruptionAfter stop(0);
        return run_engine(disk, command, stop);
    }

    const Bytes original = random_bytes<Bytes>(kLength, 7);
    FakeFileSystem disk;
};

TEST_F(FileRewriteTest, NormalRunLeavesNothingBehind)
{
    const auto command = command_of(Cipher::text_encrypt, {3.5f, 12.0f});
    const EngineRun run = run_engine(disk, command);
    EXPECT_TRUE(run.finished()) << run.failure;
    EXPECT_EQ(run.observer.events.front(), "started " + std::to_string(kLength));
    EXPECT_EQ(run.observer.events.back(), "finished");
    EXPECT_EQ(disk.contents(kDataPath), passes_one_by_one(command, original));
    EXPECT_EQ(disk.files(), std::vector<std::string>{kDataPath});
    // The removal itself is made durable.
    const auto& calls = disk.calls();
    const auto removed =
        std::ranges::find_if(calls, [](const FakeCall& call) { return call.operation == FakeOperation::remove; });
    ASSERT_NE(removed, calls.end());
    EXPECT_EQ(removed->path, kJournalPath);
    EXPECT_TRUE(std::any_of(removed, calls.end(), [](const FakeCall& call) {
        return call.operation == FakeOperation::synchronise_directory && call.path == "/";
    }));
}

TEST_F(FileRewriteTest, StoppedRunKeepsItsJournalAndTheSameCommandFinishesIt)
{
    const auto command = command_of(Cipher::binary, {5.0f, 9.0f, 0.25f});
    const EngineRun stopped = stopped_run(command);
    EXPECT_TRUE(stopped.stopped()) << stopped.failure;
    EXPECT_EQ(stopped.observer.events, (std::vector<std::string>{"started " + std::to_string(kLength), "done 0",
                                                                 "done " + std::to_string(kZone), "stopped"}));
    ASSERT_TRUE(disk.exists(kJournalPath));
    EXPECT_TRUE(disk.owner_only(kJournalPath));
    // Every pass in the first zone, none after it.
    const Bytes done = passes_one_by_one(command, original);
    const Bytes& now = disk.contents(kDataPath);
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + kZone, done.begin()));
    EXPECT_TRUE(std::equal(now.begin() + kZone, now.end(), original.begin() + kZone));

    // The pens in another order are the same run, which goes on from the zone it stopped after.
    const auto reordered = command_of(Cipher::binary, {0.25f, 5.0f, 9.0f});
    const EngineRun finished = run_engine(disk, reordered);
    EXPECT_TRUE(finished.finished()) << finished.failure;
    EXPECT_EQ(finished.observer.events.front(), "started " + std::to_string(kLength));
    EXPECT_EQ(finished.observer.events.back(), "finished");
    EXPECT_EQ(disk.contents(kDataPath), done);
    EXPECT_FALSE(disk.exists(kJournalPath));
}

TEST_F(FileRewriteTest, FailedRunKeepsItsJournalAndTheSameCommandFinishesIt)
{
    const auto command = command_of(Cipher::text_decrypt, {2.0f});
    disk.fail_call(FakeOperation::write, 3, FileError::io, kDataPath);
    EXPECT_EQ(run_engine(disk, command).failure, 57);
    EXPECT_TRUE(disk.exists(kJournalPath));
    EXPECT_TRUE(run_engine(disk, command).finished());
    EXPECT_EQ(disk.contents(kDataPath), passes_one_by_one(command, original));
    EXPECT_FALSE(disk.exists(kJournalPath));
}

TEST_F(FileRewriteTest, AnotherCommandLineIsRefusedAndChangesNothing)
{
    const auto started = command_of(Cipher::text_encrypt, {4.0f, 6.0f});
    ASSERT_TRUE(stopped_run(started).stopped());
    const Bytes file = disk.contents(kDataPath);
    const Bytes journal = disk.contents(kJournalPath);

    struct Case {
        const char* why;
        EngineCommand command;
    };
    const Case cases[] = {
        {"other tool", command_of(Cipher::binary, {4.0f, 6.0f})},
        {"other mode", command_of(Cipher::text_decrypt, {4.0f, 6.0f})},
        {"other pen", command_of(Cipher::text_encrypt, {4.0f, 7.0f})},
        {"fewer pens", command_of(Cipher::text_encrypt, {4.0f})},
        {"a pen more", command_of(Cipher::text_encrypt, {4.0f, 6.0f, 6.0f})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const EngineRun refused = run_engine(disk, c.command);
        expect_refused_leaving(refused, JournalFinding::other_run, disk, file, journal);
        ASSERT_TRUE(refused.observer.refusal);
        EXPECT_EQ(refused.observer.refusal->failure, 70);
        EXPECT_EQ(refused.observer.refusal->journal, ".DATA.BIN.vrlx-journal");
        EXPECT_EQ(refused.observer.refusal->recorded_tool, "VRLXT");
        EXPECT_EQ(refused.observer.refusal->recorded_mode, "E");
    }
}

TEST_F(FileRewriteTest, JournalThatDoesNotFitTheFileIsRefused)
{
    const auto command = command_of(Cipher::binary, {5.0f});
    struct Case {
        const char* why;
        std::function<void(FakeFileSystem&)> change;
    };
    const Case cases[] = {
        {"longer",
         [](FakeFileSystem& f) {
             auto bytes = f.contents(kDataPath);
             bytes.push_back(0);
             f.set_contents(kDataPath, bytes);
         }},
        {"another file by that name",
         [](FakeFileSystem& f) {
             const auto bytes = f.contents(kDataPath);
             f.remove(kDataPath);
             f.add_file(kDataPath, bytes);
         }},
        {"restored from a copy", [this](FakeFileSystem& f) { f.set_contents(kDataPath, original); }},
        {"a sector in the zone neither old nor new",
         [](FakeFileSystem& f) {
             auto bytes = f.contents(kDataPath);
             bytes[kZone + 600] ^= 0xFF;
             f.set_contents(kDataPath, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeFileSystem fresh;
        fresh.add_file(kDataPath, original);
        // Stopped once the window has moved past a done zone, so that a copy of the old file
        // shows in the zone the resume checks.
        InterruptionAfter stop(static_cast<int>(kWindow));
        ASSERT_TRUE(run_engine(fresh, command, stop).stopped());
        c.change(fresh);
        const Bytes file = fresh.contents(kDataPath);
        const Bytes journal = fresh.contents(kJournalPath);
        expect_refused_leaving(run_engine(fresh, command), JournalFinding::other_file, fresh, file, journal);
    }
}

TEST_F(FileRewriteTest, FileThatChangesLengthDuringTheRunFailsAndIsRefusedOnResume)
{
    const auto command = command_of(Cipher::text_encrypt, {5.0f});
    struct Case {
        const char* why;
        FakeOperation when; // the first such call on the data file
        std::size_t length; // the file's length from then on
    };
    const Case cases[] = {
        // The third zone is read short.
        {"cut inside a later zone", FakeOperation::write, 2 * kZone + 100},
        // The second zone was read whole; writing it back would lengthen the cut file.
        {"cut inside a zone already read", FakeOperation::synchronise, kZone + 10},
        {"grown", FakeOperation::write, kLength + 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeFileSystem fresh;
        fresh.add_file(kDataPath, original);
        bool changed = false;
        fresh.watch_calls([&](const FakeCall& call) {
            if (changed || call.operation != c.when || call.path != kDataPath)
                return;
            changed = true;
            Bytes bytes = fresh.contents(kDataPath);
            bytes.resize(c.length, 0x5A);
            fresh.set_contents(kDataPath, bytes);
        });

        const EngineRun failed = run_engine(fresh, command);

        EXPECT_EQ(failed.failure, 70);
        EXPECT_EQ(std::ranges::count(failed.observer.events, "finished"), 0);
        EXPECT_EQ(fresh.contents(kDataPath).size(), c.length) << "written past the end";
        EXPECT_EQ(fresh.open_handles(), 0);
        if (c.length > kLength) {
            EXPECT_TRUE(std::all_of(fresh.contents(kDataPath).begin() + kLength, fresh.contents(kDataPath).end(),
                                    [](std::uint8_t byte) { return byte == 0x5A; }));
        }

        fresh.watch_calls({});
        const Bytes file = fresh.contents(kDataPath);
        const EngineRun again = run_engine(fresh, command);
        EXPECT_TRUE(again.refused_with(JournalFinding::other_file)) << again.failure;
        EXPECT_EQ(fresh.contents(kDataPath), file);
    }
}

TEST_F(FileRewriteTest, FileChangedBehindTheLockAfterItsZoneWasRecordedIsNotWritten)
{
    // A zone is read again for its write; a stretch other than its record describes stops the
    // run before it reaches the file. Here it is the first.
    const auto command = command_of(Cipher::text_encrypt, {5.0f, 2.5f});
    bool changed = false;
    disk.watch_calls([&](const FakeCall& call) {
        if (changed || call.operation != FakeOperation::write || call.path != kJournalPath)
            return;
        changed = true;
        Bytes bytes = disk.contents(kDataPath);
        bytes[700] ^= 0x01;
        disk.set_contents(kDataPath, bytes);
    });
    Bytes changed_file = original;
    changed_file[700] ^= 0x01;

    const EngineRun failed = run_engine(disk, command);
    EXPECT_EQ(failed.failure, 70);
    EXPECT_EQ(std::ranges::count(failed.observer.events, "finished"), 0);
    EXPECT_EQ(disk.contents(kDataPath), changed_file);

    // Nor is it taken for this run's file afterwards.
    disk.watch_calls({});
    const Bytes journal = disk.contents(kJournalPath);
    expect_refused_leaving(run_engine(disk, command), JournalFinding::other_file, disk, changed_file, journal);
}

TEST_F(FileRewriteTest, WhatIsNotAJournalIsRefused)
{
    disk.add_directory(kJournalPath);
    const EngineRun refused = run_engine(disk, command_of(Cipher::binary, {5.0f}));
    EXPECT_TRUE(refused.refused_with(JournalFinding::unusable)) << refused.failure;
    EXPECT_EQ(refused.failure, 70);
    EXPECT_EQ(disk.contents(kDataPath), original);
}

TEST_F(FileRewriteTest, AJournalThatFailsToBeReadIsRefusedWithTheDisksFailureAndKept)
{
    const auto command = command_of(Cipher::binary, {5.0f});
    InterruptionAfter stop(2);
    ASSERT_TRUE(run_engine(disk, command, stop).stopped());
    const Bytes file = disk.contents(kDataPath);
    const Bytes journal = disk.contents(kJournalPath);
    for (const FakeOperation operation : {FakeOperation::open, FakeOperation::status, FakeOperation::read}) {
        SCOPED_TRACE(static_cast<int>(operation));
        const auto made = std::ranges::count_if(disk.calls(), [&](const FakeCall& call) {
            return call.operation == operation && call.path == kJournalPath;
        });
        disk.fail_call(operation, static_cast<int>(made) + 1, FileError::io, kJournalPath);
        const EngineRun refused = run_engine(disk, command);
        disk.clear_faults();
        expect_refused_leaving(refused, JournalFinding::unreadable, disk, file, journal);
        EXPECT_EQ(refused.failure, 57);
    }
    EXPECT_TRUE(run_engine(disk, command).finished());
    EXPECT_EQ(disk.contents(kDataPath), passes_one_by_one(command, original));
}

TEST_F(FileRewriteTest, JournalOfAnEarlierLayoutIsRefusedAndChangesNothing)
{
    // Records of those layouts start with their magic words, in slots that are not this one's;
    // here only the second slot of one holds a record, as after a torn write of the first.
    const std::pair<std::string_view, std::size_t> layouts[] = {
        {"VRLXJNL1", kEarlierSlotSize}, {"VRLXJNL2", kEarlierSlotSize}, {"VRLXJNL3", kSlotSize}};
    for (const auto& [magic, slot_size] : layouts) {
        Bytes journal(2 * slot_size, 0);
        std::copy(magic.begin(), magic.end(), journal.begin() + static_cast<std::ptrdiff_t>(slot_size));
        disk.add_file(kJournalPath, journal);
        expect_refused_leaving(run_engine(disk, command_of(Cipher::binary, {5.0f})), JournalFinding::earlier_layout,
                               disk, original, journal);
    }
}

TEST_F(FileRewriteTest, JournalMissingARecordOfItsWindowIsRefused)
{
    const auto command = command_of(Cipher::binary, {5.0f});
    InterruptionAfter stop(static_cast<int>(kWindow));
    ASSERT_TRUE(run_engine(disk, command, stop).stopped());
    // The latest record is whole, but one before it that tells which sectors are new is not.
    Bytes journal = disk.contents(kJournalPath);
    ASSERT_GT(journal.size(), slot_offset(kWindow) + 100);
    journal[slot_offset(kWindow - 1) + 100] ^= 1;
    disk.set_contents(kJournalPath, journal);
    const Bytes file = disk.contents(kDataPath);
    expect_refused_leaving(run_engine(disk, command), JournalFinding::missing_records, disk, file, journal);
}

TEST_F(FileRewriteTest, JournalWithoutAWholeRecordIsThrownAway)
{
    // What a crash while the first record was written can leave.
    disk.add_file(kJournalPath, Bytes(700, 0));
    const auto command = command_of(Cipher::binary, {5.0f});
    EXPECT_TRUE(run_engine(disk, command).finished());
    EXPECT_EQ(disk.contents(kDataPath), passes_one_by_one(command, original));
    EXPECT_FALSE(disk.exists(kJournalPath));
}

TEST_F(FileRewriteTest, JournalPastItsFirstSlotWithoutAWholeRecordIsRefused)
{
    // Only a second record reaches past the first slot: one was durable, and the file may be
    // part rewritten.
    const Bytes garbage = random_bytes<Bytes>(kSlotSize + 700, 8);
    disk.add_file(kJournalPath, garbage);
    expect_refused_leaving(run_engine(disk, command_of(Cipher::binary, {5.0f})), JournalFinding::damaged, disk,
                           original, garbage);
}

TEST_F(FileRewriteTest, FileWithOtherNamesIsRefusedWhereItCannotNameItsJournal)
{
    // The in-memory file system keeps no extended attributes.
    disk.set_links(kDataPath, 2);
    const EngineRun refused = run_engine(disk, command_of(Cipher::binary, {5.0f}));
    EXPECT_TRUE(refused.refused_with(JournalFinding::unbound)) << refused.failure;
    EXPECT_EQ(refused.failure, 70);
    EXPECT_EQ(disk.contents(kDataPath), original);
    EXPECT_EQ(disk.files(), std::vector<std::string>{kDataPath});
}

TEST_F(FileRewriteTest, EndsWithTheFileDurableThenTheJournalGoneThenTheLockReleased)
{
    ASSERT_TRUE(run_engine(disk, command_of(Cipher::binary, {5.0f})).finished());
    const auto& calls = disk.calls();
    const auto last = [&](FakeOperation operation, const std::string& path) {
        const auto found = std::find_if(calls.rbegin(), calls.rend(), [&](const FakeCall& call) {
            return call.operation == operation && call.path == path;
        });
        EXPECT_NE(found, calls.rend());
        return calls.rend() - found;
    };
    const auto synchronised = last(FakeOperation::synchronise, kDataPath);
    const auto removed = last(FakeOperation::remove, kJournalPath);
    const auto directory = last(FakeOperation::synchronise_directory, "/");
    const auto closed = last(FakeOperation::close, kDataPath);
    EXPECT_LT(synchronised, removed);
    EXPECT_LT(removed, directory);
    EXPECT_LT(directory, closed);
}

TEST_F(FileRewriteTest, DirectoryThatTakesNoNewFilesRunsWithoutAJournal)
{
    disk.refuse_entries("/");
    const auto command = command_of(Cipher::text_encrypt, {5.0f, 8.0f});
    InterruptionAfter stop(0);
    const EngineRun run = run_engine(disk, command, stop);
    // Without a journal a stop would leave a file nothing can finish, so the run goes on.
    EXPECT_TRUE(run.finished()) << run.failure;
    EXPECT_EQ(run.observer.events.front(), "unjournalled");
    EXPECT_EQ(run.observer.events.back(), "finished");
    EXPECT_EQ(disk.contents(kDataPath), passes_one_by_one(command, original));
    EXPECT_FALSE(disk.exists(kJournalPath));
    EXPECT_EQ(disk.count(FakeOperation::synchronise_directory), 0);
    EXPECT_EQ(disk.count(FakeOperation::synchronise), 1);
}

TEST_F(FileRewriteTest, FailureOfTheFirstReadOrWriteComesBeforeAnyByteIsDone)
{
    for (const FakeOperation operation : {FakeOperation::read, FakeOperation::write}) {
        SCOPED_TRACE(static_cast<int>(operation));
        FakeFileSystem fresh;
        constexpr std::size_t kLarge = 3 << 20;
        fresh.add_file(kDataPath, random_bytes<Bytes>(kLarge, 3));
        fresh.fail_call(operation, 1, FileError::io, kDataPath);
        auto command = command_of(Cipher::binary, {5.0f});
        command.sizes = SweepSizes{};
        const EngineRun run = run_engine(fresh, command);
        EXPECT_EQ(run.failure, 57);
        EXPECT_EQ(run.observer.events, (std::vector<std::string>{"started " + std::to_string(kLarge), "done 0"}));
    }
}

TEST_F(FileRewriteTest, ReadOnlyFileFailsAtItsFirstWriteWithNothingLeftBehind)
{
    FakeFileSystem fresh;
    fresh.add_file(kDataPath, original, FakePermission::read_only);
    const EngineRun run = run_engine(fresh, command_of(Cipher::binary, {5.0f}));
    EXPECT_EQ(run.failure, 75);
    EXPECT_EQ(run.observer.events, (std::vector<std::string>{"started " + std::to_string(kLength), "done 0"}));
    EXPECT_EQ(fresh.contents(kDataPath), original);
    EXPECT_EQ(fresh.files(), std::vector<std::string>{kDataPath});
}

TEST_F(FileRewriteTest, JournalHoldsNeitherPensNorSeeds)
{
    const std::vector<float> pens{1234.5f, 0.001f, 77.0f};
    ASSERT_TRUE(stopped_run(command_of(Cipher::binary, pens)).stopped());
    const Bytes journal = disk.contents(kJournalPath);
    for (const float pen : pens) {
        const std::uint32_t pattern = std::bit_cast<std::uint32_t>(pen);
        const std::uint32_t negated = pattern | 0x80000000u;
        const std::uint32_t seed = ((negated & 0xFFFFFFu) + (negated >> 24)) & 0xFFFFFFu;
        for (const auto& [value, width] : {std::pair{pattern, 4}, std::pair{seed, 3}}) {
            Bytes little(static_cast<std::size_t>(width)), big(static_cast<std::size_t>(width));
            for (int index = 0; index < width; ++index) {
                little[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value >> (8 * index));
                big[static_cast<std::size_t>(width - 1 - index)] = static_cast<std::uint8_t>(value >> (8 * index));
            }
            EXPECT_EQ(std::search(journal.begin(), journal.end(), little.begin(), little.end()), journal.end()) << pen;
            EXPECT_EQ(std::search(journal.begin(), journal.end(), big.begin(), big.end()), journal.end()) << pen;
        }
    }
}

} // namespace
} // namespace vrlx
