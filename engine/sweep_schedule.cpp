// One lock and one condition for every count: a stage takes them a few times a zone, and a
// zone is megabytes of work.
#include "engine/sweep_schedule.h"

#include "engine/journal_record.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vrlx {

// O2 closes no circle only so: P(k + 1) waits for W(k + 1 - kZonesKept), which must come
// before D(k - K), which R(k) waits for.
static_assert(kZonesKept > kWindow);

SweepSchedule::SweepSchedule(std::uint64_t zones, SweepStageObserver* observer)
    : m_zones(zones)
    , m_observer(observer)
    , m_record_limit(zones)
{
}

SweepSchedule::~SweepSchedule()
{
    // Whatever ended the caller's part early (a thread that cannot start, a failing progress
    // report) stops the stages before it goes on.
    if (std::any_of(m_threads.begin(), m_threads.end(), [](const std::thread& thread) { return thread.joinable(); }))
        abandon();
    join();
}

void SweepSchedule::start(std::function<void()> stage)
{
    m_threads.emplace_back([this, stage = std::move(stage)] {
        try {
            stage();
        } catch (...) {
            const std::lock_guard held(m_lock);
            if (!m_failure)
                m_failure = std::current_exception();
        }
        m_changed.notify_all();
    });
}

template <class Ready>
bool SweepSchedule::wait(std::unique_lock<std::mutex>& held, Ready ready)
{
    m_changed.wait(held, [&] { return m_failure || ready(); });
    return !m_failure;
}

bool SweepSchedule::wait_to_prepare(std::uint64_t index)
{
    std::unique_lock held(m_lock);
    // O6: P(k) after W(k - kZonesKept).
    return wait(held, [&] { return m_written + kZonesKept > index || m_record_limit <= index; }) &&
           index < m_record_limit;
}

bool SweepSchedule::wait_to_record(std::uint64_t index)
{
    std::unique_lock held(m_lock);
    const std::uint64_t next = std::min(index + 2, m_zones);
    // O1: R(k) after P(k); O2: R(k) after the sector sums of P(k + 1); O3: R(k) after D(k - K).
    return wait(held, [&] { return m_prepared > index && m_summed >= next && m_durable + kWindow > index; });
}

bool SweepSchedule::wait_to_write(std::uint64_t index)
{
    std::unique_lock held(m_lock);
    // O4: W(k) after R(k).
    return wait(held, [&] { return m_recorded > index || m_record_limit <= index; }) && index < m_record_limit;
}

std::optional<std::uint64_t> SweepSchedule::wait_to_flush()
{
    std::unique_lock held(m_lock);
    // O5: D(k) after W(k).
    if (!wait(held, [&] { return m_written > m_durable || m_writing_over; }))
        return std::nullopt;
    if (m_written == m_durable) {
        m_durable_over = true;
        return std::nullopt;
    }
    return m_written;
}

void SweepSchedule::reached(SweepStage stage, std::uint64_t zones)
{
    {
        const std::lock_guard held(m_lock);
        switch (stage) {
        case SweepStage::prepared:
            m_prepared = zones;
            break;
        case SweepStage::summed:
            m_summed = zones;
            break;
        case SweepStage::recorded:
            m_recorded = zones;
            break;
        case SweepStage::written:
            m_written = zones;
            break;
        case SweepStage::durable:
            m_durable = zones;
            break;
        }
        if (m_observer != nullptr)
            m_observer->reached(stage, zones);
    }
    m_changed.notify_all();
}

void SweepSchedule::stop_recording_at(std::uint64_t index)
{
    {
        const std::lock_guard held(m_lock);
        m_record_limit = index;
    }
    m_changed.notify_all();
}

void SweepSchedule::writing_over()
{
    const std::lock_guard held(m_lock);
    m_writing_over = true;
}

std::uint64_t SweepSchedule::follow(const std::function<void(std::uint64_t)>& show)
{
    std::uint64_t shown = 0;
    {
        std::unique_lock held(m_lock);
        for (;;) {
            m_changed.wait(held, [&] { return m_failure || m_durable_over || m_written > shown; });
            if (m_failure || m_durable_over)
                break;
            shown = m_written;
            held.unlock();
            show(shown);
            held.lock();
        }
    }
    join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return m_written;
}

void SweepSchedule::abandon()
{
    {
        const std::lock_guard held(m_lock);
        // Never raised: the exception already on its way is what the caller sees.
        if (!m_failure)
            m_failure = std::make_exception_ptr(std::runtime_error("sweep abandoned"));
    }
    m_changed.notify_all();
}

void SweepSchedule::join()
{
    for (auto& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

} // namespace vrlx
