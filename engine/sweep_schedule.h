// The waiting of a threaded sweep: how far each stage has come, and, before a stage takes a
// zone, the wait for the orders of the account in engine/file_rewrite.h (O1 to O6) that bind
// it. Every count moves under one lock; a failure of any stage ends every wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vrlx {

// Zones whose sums and digests a threaded sweep keeps, from a zone's preparing to its write: a
// few mebibytes each, since a zone's bytes are not kept (its write reads them again from the
// host's cache). With four, a record and its journal synchronisation, which waits for the disk
// to store what is in flight, are done while the zones before it are still being written.
constexpr std::size_t kZonesKept = 4;

// The steps a stage has taken, each counted in zones from the sweep's start: `summed` is a
// zone's sector sums as it was, known part way through its preparing.
enum class SweepStage { prepared, summed, recorded, written, durable };

// Hears each count move, on the thread that moved it and before any other stage can see it,
// so that a test can check the orders; a sweep that nobody observes pays nothing for it.
class SweepStageObserver {
public:
    virtual ~SweepStageObserver() = default;
    virtual void reached(SweepStage stage, std::uint64_t zones) = 0;
};

class SweepSchedule {
public:
    // Over `zones` zones; `observer` may be null.
    SweepSchedule(std::uint64_t zones, SweepStageObserver* observer);
    // Stops the stages still running (an exception is on its way) and waits for them.
    ~SweepSchedule();
    SweepSchedule(const SweepSchedule&) = delete;
    SweepSchedule& operator=(const SweepSchedule&) = delete;

    // Runs `stage` on a thread of its own; what it raises ends every wait.
    void start(std::function<void()> stage);

    // Each waits until zone `index` may be taken: false when a stage has failed, or a stop came
    // before the zone's record.
    bool wait_to_prepare(std::uint64_t index);
    bool wait_to_record(std::uint64_t index);
    bool wait_to_write(std::uint64_t index);
    // The count of zones written to make durable next; none once every zone written is
    // durable and the writing is over, or a stage has failed.
    std::optional<std::uint64_t> wait_to_flush();

    void reached(SweepStage stage, std::uint64_t zones);
    // No record from zone `index` on: the zones recorded are written and made durable.
    void stop_recording_at(std::uint64_t index);
    void writing_over();

    // The caller's part: show(zones written) each time more are, until every zone written is
    // durable or a stage failed; then waits for the stages and raises what the first failure
    // raised. Returns the zones written.
    std::uint64_t follow(const std::function<void(std::uint64_t)>& show);

private:
    template <class Ready>
    bool wait(std::unique_lock<std::mutex>& held, Ready ready);
    void abandon();
    void join();

    const std::uint64_t m_zones;
    SweepStageObserver* const m_observer;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_prepared = 0;
    std::uint64_t m_summed = 0;
    std::uint64_t m_recorded = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_durable = 0;
    std::uint64_t m_record_limit; // lowered by a request to stop
    bool m_writing_over = false;
    bool m_durable_over = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace vrlx
