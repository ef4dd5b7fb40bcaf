// Power failures at every write and synchronisation of a run, the journal's own included,
// with the sectors written since the last synchronisation kept or lost at random: the same
// command then finishes the run with exactly the bytes of a run never interrupted.
#include "tests/engine/engine_run.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"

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
    Cipher cipher;
    std::vector<float> pens;
};

const std::vector<float> kTenPens{1.0f, 2.5f, 3.0f, 1e-3f, 77.0f, 1234.5f, 6.0f, 7.0f, 8.0f, 0.1f};

const Config kConfigs[] = {
    {"binary, 1 pen", Cipher::binary, {1234.5f}},
    {"binary, 10 pens", Cipher::binary, kTenPens},
    {"text, 1 pen", Cipher::text_encrypt, {1234.5f}},
    {"text, 10 pens", Cipher::text_decrypt, kTenPens},
};

EngineCommand command_of(const Config& config)
{
    return {.cipher = config.cipher, .pens = config.pens, .name = "\\DATA.BIN ", .sizes = kSizes};
}

FakeFileSystem fresh_disk(const Bytes& contents)
{
    FakeFileSystem disk;
    disk.add_file(kDataPath, contents);
    return disk;
}

// The writes and synchronisations a run makes on `disk`, the power never failing.
int events_of_run(const FakeFileSystem& disk, const EngineCommand& command)
{
    CrashingFileSystem counting(disk);
    EXPECT_EQ(run_engine(counting, command).status, 0);
    return counting.events();
}

struct AfterFailure {
    FakeFileSystem disk; // as the next start finds it
    bool end_shown; // the interrupted run printed the end of its progress line
};

// The power fails after the `event`-th write or synchronisation.
AfterFailure after_failure_at(const FakeFileSystem& disk, const EngineCommand& command, int event, unsigned seed)
{
    CrashingFileSystem crashing(disk);
    crashing.fail_power_after(event);
    const EngineRun run = run_engine(crashing, command);
    return {crashing.after_power_failure(seed), run.output.find("\xEA\xEA") != std::string::npos};
}

// What a user does: a run that did not show its end is run again, as often as it takes.
void expect_finished(AfterFailure& after, const EngineCommand& command, const Bytes& expected)
{
    if (after.end_shown) {
        EXPECT_TRUE(after.disk.contents(kDataPath) == expected);
        // The journal may outlive the end by a moment; the same command then only removes it.
        if (!after.disk.exists(kJournalPath))
            return;
    }
    const EngineRun run = run_engine(after.disk, command);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, normal_output(command, kLength));
    EXPECT_TRUE(after.disk.contents(kDataPath) == expected);
    EXPECT_FALSE(after.disk.exists(kJournalPath));
}

TEST(CrashRecovery, SameCommandFinishesAfterAPowerFailureAtAnyWriteOrSynchronisation)
{
    const Bytes original = random_bytes<Bytes>(kLength, 11);
    int runs = 0;
    for (const auto& config : kConfigs) {
        SCOPED_TRACE(config.name);
        const auto command = command_of(config);
        const Bytes expected = passes_one_by_one(command, original);
        const FakeFileSystem disk = fresh_disk(original);
        const int events = events_of_run(disk, command);
        for (int event = 1; event <= events; ++event) {
            for (unsigned seed = 1; seed <= kSeeds; ++seed) {
                SCOPED_TRACE(::testing::Message() << "power fails after event " << event << ", seed " << seed);
                AfterFailure after = after_failure_at(disk, command, event, seed);
                expect_finished(after, command, expected);
                ++runs;
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
    std::cout << "crash points run and finished: " << runs << "\n";
}

TEST(CrashRecovery, SameCommandFinishesAfterASecondPowerFailureDuringTheFinish)
{
    const Bytes original = random_bytes<Bytes>(kLength, 12);
    int runs = 0;
    for (const auto& config : {kConfigs[0], kConfigs[3]}) {
        SCOPED_TRACE(config.name);
        const auto command = command_of(config);
        const Bytes expected = passes_one_by_one(command, original);
        const FakeFileSystem disk = fresh_disk(original);
        const int events = events_of_run(disk, command);
        for (int first = 1; first <= events; ++first) {
            const AfterFailure rebooted = after_failure_at(disk, command, first, static_cast<unsigned>(first));
            if (rebooted.end_shown)
                continue;
            const int finishing = events_of_run(rebooted.disk, command);
            for (int second = 1; second <= finishing; ++second) {
                SCOPED_TRACE(::testing::Message() << "power fails after events " << first << " and " << second);
                AfterFailure again = after_failure_at(rebooted.disk, command, second, static_cast<unsigned>(second));
                expect_finished(again, command, expected);
                ++runs;
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
    std::cout << "double crash points run and finished: " << runs << "\n";
}

TEST(CrashRecovery, SameCommandFinishesAfterAKillAndAPowerFailureDuringTheFinish)
{
    // A kill leaves the last record and zone in the cache, perhaps not yet on the disk: the
    // finish must not build on them before they are.
    const Bytes original = random_bytes<Bytes>(kLength, 13);
    int runs = 0;
    for (const auto& config : {kConfigs[1], kConfigs[2]}) {
        SCOPED_TRACE(config.name);
        const auto command = command_of(config);
        const Bytes expected = passes_one_by_one(command, original);
        const FakeFileSystem disk = fresh_disk(original);
        const int events = events_of_run(disk, command);
        for (int kill = 1; kill <= events; ++kill) {
            CrashingFileSystem killed(disk);
            killed.fail_power_after(kill);
            if (run_engine(killed, command).output.find("\xEA\xEA") != std::string::npos)
                continue;
            killed.restart();
            CrashingFileSystem counting = killed;
            ASSERT_EQ(run_engine(counting, command).status, 0);
            for (int failure = killed.events() + 1; failure <= counting.events(); ++failure) {
                SCOPED_TRACE(::testing::Message()
                             << "killed after event " << kill << ", power fails after " << failure);
                CrashingFileSystem crashing = killed;
                crashing.fail_power_after(failure);
                const EngineRun run = run_engine(crashing, command);
                AfterFailure after{crashing.after_power_failure(static_cast<unsigned>(failure)),
                                   run.output.find("\xEA\xEA") != std::string::npos};
                expect_finished(after, command, expected);
                ++runs;
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
    std::cout << "kill and crash points run and finished: " << runs << "\n";
}

} // namespace
} // namespace vrlx
