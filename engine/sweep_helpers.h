// Threads that share the work on the stretches of a zone with the thread that asks: each call
// hands out the indices one by one, so a slow stretch holds up no other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vrlx {

class SweepHelpers {
public:
    // With no helpers every index is worked on the calling thread, in order.
    explicit SweepHelpers(unsigned helpers);
    ~SweepHelpers();
    SweepHelpers(const SweepHelpers&) = delete;
    SweepHelpers& operator=(const SweepHelpers&) = delete;

    bool alone() const { return m_threads.empty(); }
    // The threads that may work on one call: the helpers and the caller.
    std::size_t workers() const { return m_threads.size() + 1; }
    // work(index, worker) for every index below `count`, `worker` below workers() telling apart
    // the threads, so that each can have buffers of its own; returns once every call has,
    // raising what the first call that failed raised. Called from one thread at a time.
    using Work = std::function<void(std::size_t index, std::size_t worker)>;
    void for_each(std::size_t count, const Work& work);

private:
    void serve(std::size_t worker);
    // Takes indices of the current call until none is left.
    void take_work(std::unique_lock<std::mutex>& lock, std::size_t worker);

    std::mutex m_lock;
    std::condition_variable m_changed;
    const Work* m_work = nullptr;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::size_t m_busy = 0;
    std::exception_ptr m_failure;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

} // namespace vrlx
