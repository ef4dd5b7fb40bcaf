// Power failures at every write and synchronisation of a run, the journal's own included,
// with the sectors written since the last synchronisation kept or lost at random, for every
// front end: the same command then finishes the run with exactly the bytes of a run never
// interrupted.
#include "tests/e2e/front_end_run.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"
#include "tests/support/serialised_file_system.h"

#include <gtest/gtest.h>

#include <iostream>

namespace vrlx {
namespace {

using namespace testing;

// A zone of 64 sectors, so that a record spans two sectors and can be torn, written in four
// stretches, so that the power can fail part way through a zone.
constexpr SweepSizes kSizes{.zone = 32 * 1024, .stretch = 8 * 1024};
constexpr std::size_t kLength = 3 * kSizes.zone + 1000;
constexpr unsigned kSeeds = 4;

struct Config {
    const char* name;
    RunKind kind;
    std::vector<float> pens;
};

const std::vector<float> kTenPens{1.0f, 2.5f, 3.0f, 1e-3f, 77.0f, 1234.5f, 6.0f, 7.0f, 8.0f, 0.1f};

const Config kConfigs[] = {
    {"binary, 1 pen", {CipherFormat::binary}, {1234.5f}},
    {"binary, 10 pens", {CipherFormat::binary}, kTenPens},
    {"text, 1 pen", {CipherFormat::text, Direction::encrypt}, {1234.5f}},
    {"text, 10 pens", {CipherFormat::text, Direction::decrypt}, kTenPens},
};

RewriteCommand command_of(const Config& config, SweepSizes sizes)
{
    return {.kind = config.kind, .pens = config.pens, .sizes = sizes};
}

FakeFileSystem fresh_disk(const Bytes& contents)
{
    FakeFileSystem disk;
    disk.add_file(kDataPath, contents);
    return disk;
}

// A front end and its command, with the run that is never interrupted.
struct Case {
    FrontEnd front_end;
    RewriteCommand command;
    Bytes original;
    Bytes expected;
    std::string clean_output;

    // Threaded, the stages' calls come one at a time, in an order of their own each run.
    FrontEndRun run(FileSystem& file_system) const
    {
        SerialisedFileSystem serialised(file_system);
        return front_end.run(command.sizes.threaded ? static_cast<FileSystem&>(serialised) : file_system, command,
                             no_interruption());
    }
};

// The writes and synchronisations a run makes on `disk`, the power never failing.
int events_of_run(const FakeFileSystem& disk, const Case& item)
{
    CrashingFileSystem counting(disk);
    EXPECT_EQ(item.run(counting).status, 0);
    return counting.events();
}

struct AfterFailure {
    FakeFileSystem disk; // as the next start finds it
    bool ended; // the interrupted run said it ended
};

// The power fails after the `event`-th write or synchronisation.
AfterFailure after_failure_at(const FakeFileSystem& disk, const Case& item, int event, unsigned seed)
{
    CrashingFileSystem crashing(disk);
    crashing.fail_power_after(event);
    const FrontEndRun run = item.run(crashing);
    return {crashing.after_power_failure(seed), item.front_end.ended(run)};
}

// vorlix's end with nothing left to finish.
bool finished_without_journal(const FakeFileSystem& disk, const Case& item)
{
    return !disk.exists(kJournalPath) && disk.contents(kDataPath) == item.expected;
}

// What a user does: a run that did not say it ended is run again, as often as it takes.
// vorlix says nothing of an end it did not reach; a file it left with no journal was
// either not written at all or finished.
void expect_finished(AfterFailure& after, const Case& item)
{
    if (after.ended) {
        EXPECT_TRUE(after.disk.contents(kDataPath) == item.expected);
        // The journal may outlive the end by a moment; the same command then only removes it.
        if (!after.disk.exists(kJournalPath))
            return;
    } else if (finished_without_journal(after.disk, item)) {
        EXPECT_STREQ(item.front_end.name, "vorlix --in-place") << "finished with no end shown";
        return;
    }
    const FrontEndRun run = item.run(after.disk);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, item.clean_output);
    EXPECT_TRUE(after.disk.contents(kDataPath) == item.expected);
    EXPECT_FALSE(after.disk.exists(kJournalPath));
}

std::vector<Case> cases_of(std::span<const Config> configs, unsigned seed, SweepSizes sizes = kSizes)
{
    const Bytes original = random_bytes<Bytes>(kLength, seed);
    std::vector<Case> cases;
    for (const auto& config : configs) {
        const RewriteCommand command = command_of(config, sizes);
        for (const FrontEnd& front_end : front_ends_for(config.kind.format)) {
            Case item{front_end, command, original, passes_one_by_one(command, original), {}};
            FakeFileSystem clean = fresh_disk(original);
            item.clean_output = item.run(clean).output;
            cases.push_back(std::move(item));
        }
    }
    return cases;
}

std::string name_of(const Case& item, const Config& config)
{
    return std::string(item.front_end.name) + ", " + config.name;
}

TEST(CrashRecovery, SameCommandFinishesAfterAPowerFailureAtAnyWriteOrSynchronisation)
{
    int runs = 0;
    for (const auto& config : kConfigs) {
        for (const Case& item : cases_of(std::span(&config, 1), 11)) {
            SCOPED_TRACE(name_of(item, config));
            const FakeFileSystem disk = fresh_disk(item.original);
            const int events = events_of_run(disk, item);
            for (int event = 1; event <= events; ++event) {
                for (unsigned seed = 1; seed <= kSeeds; ++seed) {
                    SCOPED_TRACE(::testing::Message() << "power fails after event " << event << ", seed " << seed);
                    AfterFailure after = after_failure_at(disk, item, event, seed);
                    expect_finished(after, item);
                    ++runs;
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
    std::cout << "crash points run and finished: " << runs << "\n";
}

TEST(CrashRecovery, SameCommandFinishesAThreadedRunAfterAPowerFailureAtAnyWriteOrSynchronisation)
{
    // Threaded, each cut lands among the stages' steps as that run ordered them, and a zone
    // may be written while the next record is being made durable.
    SweepSizes threaded = kSizes;
    threaded.threaded = true;
    int runs = 0;
    for (const auto& config : {kConfigs[1], kConfigs[2]}) {
        for (const Case& item : cases_of(std::span(&config, 1), 14, threaded)) {
            SCOPED_TRACE(name_of(item, config) + ", threaded");
            const FakeFileSystem disk = fresh_disk(item.original);
            // A data synchronisation may cover several zones, so the count may differ a little
            // from run to run; a cut past a run's end is a run that ended.
            const int events = events_of_run(disk, item);
            for (int event = 1; event <= events; ++event) {
                SCOPED_TRACE(::testing::Message() << "power fails after event " << event);
                AfterFailure after = after_failure_at(disk, item, event, static_cast<unsigned>(event));
                expect_finished(after, item);
                ++runs;
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
    std::cout << "threaded crash points run and finished: " << runs << "\n";
}

TEST(CrashRecovery, SameCommandFinishesAfterASecondPowerFailureDuringTheFinish)
{
    int runs = 0;
    for (const auto& config : {kConfigs[0], kConfigs[3]}) {
        for (const Case& item : cases_of(std::span(&config, 1), 12)) {
            SCOPED_TRACE(name_of(item, config));
            const FakeFileSystem disk = fresh_disk(item.original);
            const int events = events_of_run(disk, item);
            for (int first = 1; first <= events; ++first) {
                const AfterFailure rebooted = after_failure_at(disk, item, first, static_cast<unsigned>(first));
                if (rebooted.ended || finished_without_journal(rebooted.disk, item))
                    continue;
                const int finishing = events_of_run(rebooted.disk, item);
                for (int second = 1; second <= finishing; ++second) {
                    SCOPED_TRACE(::testing::Message() << "power fails after events " << first << " and " << second);
                    AfterFailure again = after_failure_at(rebooted.disk, item, second, static_cast<unsigned>(second));
                    expect_finished(again, item);
                    ++runs;
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
    std::cout << "double crash points run and finished: " << runs << "\n";
}

TEST(CrashRecovery, SameCommandFinishesAfterAKillAndAPowerFailureDuringTheFinish)
{
    // A kill leaves the last record and zone in the cache, perhaps not yet on the disk: the
    // finish must not build on them before they are.
    int runs = 0;
    for (const auto& config : {kConfigs[1], kConfigs[2]}) {
        for (const Case& item : cases_of(std::span(&config, 1), 13)) {
            SCOPED_TRACE(name_of(item, config));
            const FakeFileSystem disk = fresh_disk(item.original);
            const int events = events_of_run(disk, item);
            for (int kill = 1; kill <= events; ++kill) {
                CrashingFileSystem killed(disk);
                killed.fail_power_after(kill);
                if (item.front_end.ended(item.run(killed)))
                    continue;
                killed.restart();
                if (finished_without_journal(killed.cache(), item))
                    continue;
                CrashingFileSystem counting = killed;
                ASSERT_EQ(item.run(counting).status, 0);
                for (int failure = killed.events() + 1; failure <= counting.events(); ++failure) {
                    SCOPED_TRACE(::testing::Message()
                                 << "killed after event " << kill << ", power fails after " << failure);
                    CrashingFileSystem crashing = killed;
                    crashing.fail_power_after(failure);
                    const FrontEndRun run = item.run(crashing);
                    AfterFailure after{crashing.after_power_failure(static_cast<unsigned>(failure)),
                                       item.front_end.ended(run)};
                    expect_finished(after, item);
                    ++runs;
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
    std::cout << "kill and crash points run and finished: " << runs << "\n";
}

} // namespace
} // namespace vrlx
