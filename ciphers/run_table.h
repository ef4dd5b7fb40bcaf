// A run's table of keys, built once and only when the run is long enough to pay for it. When
// the run's length is known before its first stretch, the table is built at once on a thread of
// its own, so that it is ready by the time the first stretches, which are read and counted
// first, come to be transformed; otherwise the first stretch that brings the bytes seen to the
// break-even builds it while the others wait.
#pragma once

#include "ciphers/period_table.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vrlx {

template <class Table>
class RunTable {
public:
    using Build = std::function<std::unique_ptr<Table>()>;

    RunTable(KeySource source, std::uint64_t threshold, Build build)
        : m_source(source)
        , m_threshold(threshold)
        , m_build(std::move(build))
    {
    }
    ~RunTable()
    {
        if (m_builder.joinable())
            m_builder.join();
    }
    RunTable(const RunTable&) = delete;
    RunTable& operator=(const RunTable&) = delete;

    // A run of about `bytes` bytes is coming: when that pays for the table, its build starts now,
    // in the background. Once it has started, another call changes nothing.
    void expect(std::uint64_t bytes)
    {
        if (!uses_period_table(m_source, bytes, m_threshold) || m_expected.exchange(true, std::memory_order_acq_rel))
            return;
        try {
            m_builder = std::thread([this] {
                // A build that fails here is done again by the first stretch, which then sees
                // the failure on its own thread.
                try {
                    built();
                } catch (...) {
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the first stretch builds the table.
        }
    }

    // The table for a stretch of `bytes` bytes, or null while the run does not pay for one.
    const Table* for_stretch(std::uint64_t bytes)
    {
        if (const Table* ready = m_ready.load(std::memory_order_acquire))
            return ready;
        if (!m_expected.load(std::memory_order_acquire) &&
            !uses_period_table(m_source, m_bytes_seen.fetch_add(bytes, std::memory_order_relaxed) + bytes, m_threshold))
            return nullptr;
        return built();
    }

private:
    const Table* built()
    {
        const std::lock_guard lock(m_building);
        if (!m_table) {
            m_table = m_build();
            m_ready.store(m_table.get(), std::memory_order_release);
        }
        return m_table.get();
    }

    KeySource m_source;
    std::uint64_t m_threshold;
    Build m_build;
    std::atomic<std::uint64_t> m_bytes_seen = 0;
    std::atomic<bool> m_expected = false;
    std::mutex m_building;
    std::unique_ptr<Table> m_table; // under m_building
    std::atomic<const Table*> m_ready = nullptr;
    std::thread m_builder;
};

} // namespace vrlx
