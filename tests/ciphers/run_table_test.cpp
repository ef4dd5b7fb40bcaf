// A run's table: built only when the run pays for it, once whoever asks, in the background when
// the run's length is told first, and a failure of that build not lost.
#include "ciphers/run_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vrlx {
namespace {

struct Table {
    int number = 0;
};

TEST(RunTable, WhetherAndFromWhichStretchARunHasItsTable)
{
    constexpr std::uint64_t kThreshold = 100;
    struct Case {
        const char* name;
        KeySource source;
        std::optional<std::uint64_t> told; // the run's length, if told first
        std::uint64_t stretch;
        std::optional<int> first_with_table; // of five stretches
    };
    const Case cases[] = {
        {"left to the length, not told", KeySource::chosen_by_length, std::nullopt, 40, 2},
        {"told a run one byte short", KeySource::chosen_by_length, kThreshold - 1, 40, 2},
        {"told a run long enough", KeySource::chosen_by_length, kThreshold, 1, 0},
        {"always drawn, told a long run", KeySource::direct_draws, 1000 * kThreshold, 1000, std::nullopt},
        {"always the table, not told", KeySource::period_table, std::nullopt, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> builds = 0;
        RunTable<Table> table(c.source, kThreshold, [&] {
            ++builds;
            return std::make_unique<Table>();
        });
        if (c.told)
            table.expect(*c.told);
        std::optional<int> first;
        for (int number = 0; number < 5; ++number) {
            const Table* found = table.for_stretch(c.stretch);
            if (found && !first)
                first = number;
            EXPECT_EQ(found != nullptr, first.has_value()) << "stretch " << number;
        }
        EXPECT_EQ(first, c.first_with_table);
        EXPECT_EQ(builds.load(), c.first_with_table ? 1 : 0);
    }
}

TEST(RunTable, ARunToldFirstBuildsItsTableOnceOnAnotherThreadBeforeAnyStretchAsks)
{
    std::promise<std::thread::id> started;
    std::promise<void> go;
    std::shared_future<void> going = go.get_future().share();
    std::atomic<int> builds = 0;
    RunTable<Table> table(KeySource::chosen_by_length, 100, [&] {
        if (builds++ == 0) {
            started.set_value(std::this_thread::get_id());
            going.wait();
        }
        return std::make_unique<Table>(Table{.number = 7});
    });
    table.expect(100);
    table.expect(100); // as a second run over the same transform would
    // Under way with no stretch seen, and not on this thread.
    EXPECT_NE(started.get_future().get(), std::this_thread::get_id());

    std::vector<const Table*> found(4, nullptr);
    std::vector<std::thread> stretches;
    for (std::size_t number = 0; number < found.size(); ++number)
        stretches.emplace_back([&, number] { found[number] = table.for_stretch(1); });
    go.set_value();
    for (auto& thread : stretches)
        thread.join();
    for (const Table* each : found) {
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(each, found.front());
        EXPECT_EQ(each->number, 7);
    }
    EXPECT_EQ(builds.load(), 1);
}

TEST(RunTable, ABuildThatFailsInTheBackgroundIsTriedAgainByTheFirstStretchWhichSeesItsFailure)
{
    const std::thread::id here = std::this_thread::get_id();
    std::promise<void> tried_in_background;
    std::atomic<bool> failing = true;
    std::atomic<int> builds = 0;
    RunTable<Table> table(KeySource::chosen_by_length, 10, [&] {
        ++builds;
        if (std::this_thread::get_id() != here)
            tried_in_background.set_value();
        if (failing)
            throw std::runtime_error("no memory for the table");
        return std::make_unique<Table>();
    });
    table.expect(10);
    tried_in_background.get_future().wait();
    EXPECT_THROW(table.for_stretch(1), std::runtime_error);
    failing = false;
    EXPECT_NE(table.for_stretch(1), nullptr);
    // The background build, the stretch that failed, the stretch that built it.
    EXPECT_EQ(builds.load(), 3);
}

} // namespace
} // namespace vrlx
