// One lock for the whole hand-out: a zone is a handful of stretches of a mebibyte, so the lock
// is taken a few times per millisecond of work.
#include "engine/sweep_helpers.h"

#include <utility>

namespace vrlx {

SweepHelpers::SweepHelpers(unsigned helpers)
{
    m_threads.reserve(helpers);
    for (unsigned index = 0; index < helpers; ++index)
        m_threads.emplace_back([this, index] { serve(index + 1); });
}

SweepHelpers::~SweepHelpers()
{
    {
        const std::lock_guard lock(m_lock);
        // Set under the lock, so a helper between its check and its sleep cannot miss the wake-up.
        m_closing = true;
    }
    m_changed.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void SweepHelpers::take_work(std::unique_lock<std::mutex>& lock, std::size_t worker)
{
    while (m_work != nullptr && m_next < m_count) {
        const std::size_t index = m_next++;
        ++m_busy;
        const auto& work = *m_work;
        lock.unlock();
        std::exception_ptr failure;
        try {
            work(index, worker);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --m_busy;
        if (failure) {
            if (!m_failure)
                m_failure = failure;
            m_next = m_count; // what is left is not started
        }
    }
    if (m_busy == 0)
        m_changed.notify_all();
}

void SweepHelpers::serve(std::size_t worker)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_closing || (m_work != nullptr && m_next < m_count); });
        if (m_closing)
            return;
        take_work(lock, worker);
    }
}

void SweepHelpers::for_each(std::size_t count, const Work& work)
{
    if (alone()) {
        for (std::size_t index = 0; index < count; ++index)
            work(index, 0);
        return;
    }
    std::unique_lock lock(m_lock);
    m_work = &work;
    m_count = count;
    m_next = 0;
    m_failure = nullptr;
    m_changed.notify_all();
    take_work(lock, 0);
    m_changed.wait(lock, [this] { return m_next >= m_count && m_busy == 0; });
    m_work = nullptr;
    if (const std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

} // namespace vrlx
