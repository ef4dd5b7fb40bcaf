// One byte per key index of a whole period, for the ciphers' per-run tables: the generator
// repeats every 2^24 steps, so any number of passes folds into one table indexed by the key
// index mod 2^24.
#pragma once

#include "core/keys/key_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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

} // namespace vrlx
