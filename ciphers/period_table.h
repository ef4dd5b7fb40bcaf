// One byte per key index of a whole period, for the ciphers' per-run tables: the generator
// repeats every 2^24 steps, so any number of passes folds into one table indexed by the key
// index mod 2^24.
#pragma once

#include "core/keys/key_stream.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace vrlx {

// Where a stretch transform takes its keys from: a table built for the run, or drawn for each
// stretch; by default the run's length decides.
enum class KeySource { chosen_by_length, period_table, direct_draws };

// Whether a run takes its keys from a table: as `source` says, or, left to the length, once
// the run's bytes (expected or seen so far) reach the break-even `threshold`.
inline bool uses_period_table(KeySource source, std::uint64_t run_bytes, std::uint64_t threshold)
{
    switch (source) {
    case KeySource::period_table:
        return true;
    case KeySource::direct_draws:
        return false;
    case KeySource::chosen_by_length:
        break;
    }
    return run_bytes >= threshold;
}

class PeriodTable {
public:
    static constexpr std::size_t kEntries = KeyStream::kPeriod;
    // The first entries again past the last, so that a run of up to this many reads from any
    // index needs no wrap of its own.
    static constexpr std::size_t kRepeated = 8192;

    PeriodTable() : m_entries(std::make_unique_for_overwrite<std::uint8_t[]>(kEntries + kRepeated)) {}

    // All kEntries entries, to be filled before repeat_start() and any at().
    std::uint8_t* entries() { return m_entries.get(); }
    void repeat_start() { std::memcpy(m_entries.get() + kEntries, m_entries.get(), kRepeated); }

    const std::uint8_t* at(std::uint64_t key_index) const { return m_entries.get() + key_index % kEntries; }

private:
    std::unique_ptr<std::uint8_t[]> m_entries;
};

// Fills the entries of a period in parts, each on a thread of its own: fill(states, begin,
// count) is given every pen's state for key index `begin`, a jump from its first state, so the
// parts need nothing of each other and a run's table costs a quarter of the wait.
template <class Fill>
void fill_in_parts(std::span<const std::uint32_t> first_states, Fill fill)
{
    constexpr std::size_t kParts = 4;
    constexpr std::size_t kPart = PeriodTable::kEntries / kParts;
    constexpr std::size_t kMostPens = 16;
    assert(first_states.size() <= kMostPens);
    const auto part = [&](std::size_t number) {
        std::array<std::uint32_t, kMostPens> states{};
        for (std::size_t pen = 0; pen < first_states.size(); ++pen)
            states[pen] = KeyStream::advanced_by(first_states[pen], number * kPart);
        fill(std::span<const std::uint32_t>(states).first(first_states.size()), number * kPart, kPart);
    };
    std::vector<std::thread> threads;
    for (std::size_t number = 1; number < kParts; ++number) {
        try {
            threads.emplace_back(part, number);
        } catch (const std::system_error&) {
            part(number); // no thread to be had: this one does the part
        }
    }
    part(0);
    for (auto& thread : threads)
        thread.join();
}

} // namespace vrlx
