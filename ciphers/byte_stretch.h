// The binary cipher over a stretch for every pen at once. The key index of a byte is its
// offset in the file; the pens' key bytes are drawn from streams jumped straight to it, or,
// for a long run, read from one table of their exclusive-or over the generator's period.
#pragma once

#include "ciphers/period_table.h"
#include "ciphers/stretch_transform.h"
#include "core/tool/pen_list.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vrlx {

class ByteStretchTransform : public StretchTransform {
public:
    // The table is built once the stretches seen reach the length that pays for it.
    explicit ByteStretchTransform(const PenList& pens);
    ByteStretchTransform(const PenList& pens, KeySource source);

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override { return bytes.size(); }
    bool key_per_byte() const override { return true; }

    // The bytes of a run from which the table is faster than drawing.
    static std::uint64_t table_threshold(int pens);

private:
    bool wants_table(std::uint64_t bytes_seen) const;
    // The table, built by the first stretch that wants it while the others wait, or null.
    const PeriodTable* table_for(std::uint64_t bytes);

    PenList m_pens;
    KeySource m_source;
    std::atomic<std::uint64_t> m_bytes_seen = 0;
    std::array<std::uint32_t, PenList::kCapacity> m_first_states{}; // each pen's state for key index 0
    std::mutex m_building;
    std::unique_ptr<PeriodTable> m_table; // under m_building
    std::atomic<const PeriodTable*> m_ready = nullptr;
};

} // namespace vrlx
