// The helpers of a sweep: each index worked exactly once, each worker number always on the same
// thread (the sweep gives each number a buffer of its own), the first failure raised to the
// caller once every call has returned, and with no helpers everything in order on the caller.
#include "engine/sweep_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vrlx {
namespace {

TEST(SweepHelpers, WorkEachIndexOnceOverSeveralCallsEachWorkerOnItsOwnThread)
{
    SweepHelpers helpers(2);
    ASSERT_EQ(helpers.workers(), 3u);
    std::map<std::size_t, std::thread::id> thread_of;
    for (const std::size_t count : {0u, 1u, 2u, 7u, 64u}) {
        std::vector<std::atomic<int>> calls(count);
        std::mutex lock;
        std::set<std::thread::id> threads;
        helpers.for_each(count, [&](std::size_t index, std::size_t worker) {
            ++calls[index];
            const std::lock_guard held(lock);
            threads.insert(std::this_thread::get_id());
            ASSERT_LT(worker, helpers.workers());
            const auto known = thread_of.try_emplace(worker, std::this_thread::get_id()).first;
            EXPECT_EQ(known->second, std::this_thread::get_id()) << "worker " << worker;
        });
        for (std::size_t index = 0; index < count; ++index)
            EXPECT_EQ(calls[index], 1) << count << " indices, index " << index;
        EXPECT_LE(threads.size(), 3u);
    }
}

TEST(SweepHelpers, RaiseAFailureOnlyOnceEveryStartedCallHasReturned)
{
    SweepHelpers helpers(2);
    std::atomic<int> running = 0;
    std::atomic<int> finished = 0;
    EXPECT_THROW(helpers.for_each(32,
                                  [&](std::size_t index, std::size_t) {
                                      ++running;
                                      if (index == 3)
                                          throw std::runtime_error("index 3");
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      ++finished;
                                  }),
                 std::runtime_error);
    // Every call that began has ended: none is left running into the caller's next step.
    EXPECT_EQ(running.load(), finished.load() + 1);
    // And the helpers serve the next call as before.
    std::atomic<int> calls = 0;
    helpers.for_each(5, [&](std::size_t, std::size_t) { ++calls; });
    EXPECT_EQ(calls, 5);
}

TEST(SweepHelpers, WithoutHelpersWorkInOrderOnTheCaller)
{
    SweepHelpers helpers(0);
    EXPECT_TRUE(helpers.alone());
    std::vector<std::size_t> order;
    const auto caller = std::this_thread::get_id();
    EXPECT_EQ(helpers.workers(), 1u);
    helpers.for_each(4, [&](std::size_t index, std::size_t worker) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(worker, 0u);
        order.push_back(index);
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));
}

} // namespace
} // namespace vrlx
