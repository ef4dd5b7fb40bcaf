// Whole runs of every front end, their sweep on one thread and threaded, over the fake file
// system with the n-th call of one operation failing, for every n the run makes: an interruption or a short transfer is
// continued to the clean result; a failed close of a file that was only read, or whose
// writes are durable, is harmless; a fault once the file is durable at the end (removing the
// journal, synchronising its directory, vorlix reading the result's start) ends the run as
// finished, vorlix saying the file is done, and a journal it left makes the same command end
// with no change; any other fault ends the run with a report, leaves the file done before
// the sweep's position and untouched after it, and the same command then finishes it.
#include "tests/e2e/front_end_run.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"
#include "tests/support/serialised_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {
namespace {

using testing::Bytes;
using testing::CrashingFileSystem;
using testing::FakeFileSystem;
using testing::FakeOperation;
using testing::FrontEnd;
using testing::FrontEndRun;
using testing::kDataPath;
using testing::kJournalPath;
using testing::RewriteCommand;

constexpr std::size_t kStretch = 1024;
constexpr std::size_t kLength = 3 * kStretch + 300;
constexpr SweepSizes kSizes{.zone = kStretch, .stretch = kStretch / 2};

enum class Fault { io, full_disk, interrupted, short_transfer, zero_transfer };

constexpr SweepSizes kThreaded{.zone = kStretch, .stretch = kStretch / 2, .threaded = true};

const RewriteCommand kCommands[] = {
    {.kind = {CipherFormat::binary}, .pens = {5.0f, 17.25f}, .sizes = kSizes},
    {.kind = {CipherFormat::text, Direction::encrypt}, .pens = {5.0f, 17.25f}, .sizes = kSizes},
    {.kind = {CipherFormat::binary}, .pens = {5.0f, 17.25f}, .sizes = kThreaded},
    {.kind = {CipherFormat::text, Direction::encrypt}, .pens = {5.0f, 17.25f}, .sizes = kThreaded},
};

// Threaded, the sweep's calls come one at a time but in an order of their own each run, so a
// fault planned for the n-th call of a kind lands in another stage from run to run.
FrontEndRun run(const FrontEnd& front_end, const RewriteCommand& command, FakeFileSystem& file_system)
{
    testing::SerialisedFileSystem serialised(file_system);
    return front_end.run(command.sizes.threaded ? static_cast<FileSystem&>(serialised) : file_system, command,
                         no_interruption());
}

std::string name_of(const FrontEnd& front_end, const RewriteCommand& command)
{
    return std::string(front_end.name) + " " + std::string(command.kind.tool()) + " " +
           std::string(command.kind.mode()) + (command.sizes.threaded ? " threaded" : "");
}

bool transfers(FakeOperation operation)
{
    return operation == FakeOperation::read || operation == FakeOperation::write;
}

void plan(FakeFileSystem& file_system, FakeOperation operation, int call, Fault fault)
{
    switch (fault) {
    case Fault::io:
        return file_system.fail_call(operation, call, FileError::io);
    case Fault::full_disk:
        return file_system.fail_call(operation, call, FileError::no_space);
    case Fault::interrupted:
        return file_system.fail_call(operation, call, FileError::interrupted);
    case Fault::short_transfer:
        return file_system.shorten_call(operation, call, 100);
    case Fault::zero_transfer:
        return file_system.shorten_call(operation, call, 0);
    }
}

bool continues(Fault fault)
{
    return fault == Fault::interrupted || fault == Fault::short_transfer;
}

// Whether the `call`-th call of `operation` came once the file was durable at the end: after
// a synchronisation of the data file with none after it (a failure part way is followed by
// one, as the file is closed).
bool after_the_end(const FakeFileSystem& file_system, FakeOperation operation, int call)
{
    std::ptrdiff_t faulted = -1;
    std::ptrdiff_t last_synchronised = -1;
    int seen = 0;
    const auto& calls = file_system.calls();
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const auto position = static_cast<std::ptrdiff_t>(index);
        if (calls[index].operation == operation && ++seen == call)
            faulted = position;
        if (calls[index].operation == FakeOperation::synchronise && calls[index].path == kDataPath)
            last_synchronised = position;
    }
    return faulted >= 0 && last_synchronised >= 0 && faulted > last_synchronised;
}

TEST(FaultMatrix, EveryFaultOfEveryCallEndsCleanOrReportedAndFinishable)
{
    const Bytes original = testing::random_bytes<Bytes>(kLength, 21);
    const FakeOperation operations[] = {
        FakeOperation::open,  FakeOperation::read, FakeOperation::write,  FakeOperation::synchronise,
        FakeOperation::close, FakeOperation::lock, FakeOperation::remove, FakeOperation::synchronise_directory};
    const Fault faults[] = {Fault::io, Fault::full_disk, Fault::interrupted, Fault::short_transfer,
                            Fault::zero_transfer};
    int runs = 0;
    for (const auto& command : kCommands) {
        for (const FrontEnd& front_end : testing::front_ends_for(command.kind.format)) {
            FakeFileSystem reference;
            reference.add_file(kDataPath, original);
            ASSERT_EQ(run(front_end, command, reference).status, 0);
            const Bytes clean = reference.contents(kDataPath);
            ASSERT_NE(clean, original);
            ASSERT_TRUE(clean == testing::passes_one_by_one(command, original));
            for (const auto operation : operations) {
                const int calls = reference.count(operation);
                ASSERT_GT(calls, 0);
                for (const auto fault : faults) {
                    if (!transfers(operation) && (fault == Fault::short_transfer || fault == Fault::zero_transfer))
                        continue;
                    for (int call = 1; call <= calls; ++call) {
                        SCOPED_TRACE(name_of(front_end, command) + " operation " +
                                     std::to_string(static_cast<int>(operation)) + " fault " +
                                     std::to_string(static_cast<int>(fault)) + " call " + std::to_string(call));
                        ++runs;
                        FakeFileSystem file_system;
                        file_system.add_file(kDataPath, original);
                        plan(file_system, operation, call, fault);

                        const FrontEndRun faulted = run(front_end, command, file_system);

                        EXPECT_EQ(file_system.open_handles(), 0);
                        const Bytes& bytes = file_system.contents(kDataPath);
                        // Closing a file that was only read, or a journal already done with, loses
                        // nothing: such a close may fail and the run still end normally. Threaded,
                        // one sync may cover several zones, so a run may make fewer calls of a kind
                        // than the reference and never meet its fault.
                        const bool met = file_system.count(operation) >= call;
                        if (met && after_the_end(file_system, operation, call)) {
                            EXPECT_EQ(faulted.status, 0) << faulted.output;
                            EXPECT_TRUE(front_end.ended(faulted)) << faulted.output;
                            EXPECT_EQ(bytes, clean);
                            // A close after the file is durable loses nothing, and is not told.
                            const bool fails =
                                (fault == Fault::io || fault == Fault::full_disk) && operation != FakeOperation::close;
                            if (fails && std::string_view(front_end.name).starts_with("vorlix")) {
                                EXPECT_NE(faulted.output.find(kDataPath + ": done, "), std::string::npos)
                                    << faulted.output;
                            }
                            if (!file_system.exists(kJournalPath))
                                continue;
                            file_system.clear_faults();
                            const FrontEndRun again = run(front_end, command, file_system);
                            EXPECT_EQ(again.status, 0) << again.output;
                            EXPECT_EQ(file_system.contents(kDataPath), clean);
                            EXPECT_FALSE(file_system.exists(kJournalPath));
                            continue;
                        }
                        if (!met || continues(fault) || (operation == FakeOperation::close && faulted.status == 0)) {
                            EXPECT_EQ(faulted.status, 0) << faulted.output;
                            EXPECT_EQ(bytes, clean);
                            EXPECT_FALSE(file_system.exists(kJournalPath));
                            continue;
                        }
                        EXPECT_NE(faulted.status, 0);
                        EXPECT_TRUE(front_end.reported(faulted)) << faulted.status << faulted.output;
                        // Done before the sweep's position, untouched after it.
                        ASSERT_EQ(bytes.size(), kLength);
                        const auto done =
                            static_cast<std::size_t>(std::ranges::mismatch(bytes, clean).in1 - bytes.begin());
                        EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(),
                                               original.begin() + static_cast<std::ptrdiff_t>(done)))
                            << "done to " << done;

                        file_system.clear_faults();
                        const FrontEndRun again = run(front_end, command, file_system);
                        EXPECT_EQ(again.status, 0) << again.output;
                        EXPECT_EQ(file_system.contents(kDataPath), clean);
                        EXPECT_FALSE(file_system.exists(kJournalPath));
                        EXPECT_EQ(file_system.open_handles(), 0);
                    }
                }
            }
        }
    }
    RecordProperty("runs", runs);
    std::printf("fault matrix: %d runs\n", runs);
}

// The last synchronisation is of the rewritten file, just before its journal goes: a failure
// there keeps the journal, whose last record says the file is done, so the same command
// finishes with exactly the bytes of a clean run and does not rewrite the file again.
TEST(FaultMatrix, ErrorAtTheLastSynchronisationKeepsTheJournalAndTheRerunFinishesExactly)
{
    const Bytes original = testing::random_bytes<Bytes>(kLength, 22);
    for (const auto& command : kCommands) {
        // Threaded, the count of syncs before the last one varies from run to run.
        if (command.sizes.threaded)
            continue;
        for (const FrontEnd& front_end : testing::front_ends_for(command.kind.format)) {
            SCOPED_TRACE(name_of(front_end, command));
            FakeFileSystem reference;
            reference.add_file(kDataPath, original);
            ASSERT_EQ(run(front_end, command, reference).status, 0);
            const Bytes clean = reference.contents(kDataPath);

            FakeFileSystem file_system;
            file_system.add_file(kDataPath, original);
            file_system.fail_call(FakeOperation::synchronise, reference.count(FakeOperation::synchronise),
                                  FileError::io);
            const FrontEndRun failed = run(front_end, command, file_system);
            EXPECT_NE(failed.status, 0);
            EXPECT_TRUE(front_end.reported(failed)) << failed.output;
            EXPECT_TRUE(file_system.exists(kJournalPath));
            EXPECT_EQ(file_system.contents(kDataPath), clean);

            file_system.clear_faults();
            const FrontEndRun again = run(front_end, command, file_system);
            EXPECT_EQ(again.status, 0) << again.output;
            EXPECT_EQ(file_system.contents(kDataPath), clean);
            EXPECT_FALSE(file_system.exists(kJournalPath));
        }
    }
}

// The power fails once the journal is unlinked, before its directory is synchronised: the run
// has said it ended, and where the journal comes back, its records say the whole file is
// done, so the same command ends the run with the file as it is.
TEST(FaultMatrix, JournalBackAfterAPowerCutAtItsRemovalEndsTheSameCommandWithNoChange)
{
    const Bytes original = testing::random_bytes<Bytes>(kLength, 23);
    for (const auto& command : kCommands) {
        if (command.sizes.threaded)
            continue;
        for (const FrontEnd& front_end : testing::front_ends_for(command.kind.format)) {
            SCOPED_TRACE(name_of(front_end, command));
            FakeFileSystem disk;
            disk.add_file(kDataPath, original);
            CrashingFileSystem counting(disk);
            ASSERT_EQ(front_end.run(counting, command, no_interruption()).status, 0);
            const Bytes clean = counting.cache().contents(kDataPath);

            // The last event is the directory's synchronisation, the one before it the unlink.
            CrashingFileSystem crashing(disk);
            crashing.fail_power_after(counting.events() - 1);
            const FrontEndRun cut = front_end.run(crashing, command, no_interruption());
            EXPECT_EQ(cut.status, 0) << cut.output;
            EXPECT_TRUE(front_end.ended(cut)) << cut.output;
            ASSERT_TRUE(crashing.power_failed());
            ASSERT_FALSE(crashing.cache().exists(kJournalPath));

            unsigned seed = 0;
            while (seed < 64 && !crashing.after_power_failure(seed).exists(kJournalPath))
                ++seed;
            ASSERT_LT(seed, 64u) << "the journal never came back";
            FakeFileSystem after = crashing.after_power_failure(seed);
            ASSERT_EQ(after.contents(kDataPath), clean);

            const FrontEndRun again = front_end.run(after, command, no_interruption());
            EXPECT_EQ(again.status, 0) << again.output;
            EXPECT_TRUE(front_end.ended(again)) << again.output;
            EXPECT_EQ(after.contents(kDataPath), clean);
            EXPECT_FALSE(after.exists(kJournalPath));
        }
    }
}

} // namespace
} // namespace vrlx
