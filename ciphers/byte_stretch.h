// The binary cipher over a stretch for every pen at once. The key index of a byte is its
// offset in the file; the pens' key bytes are drawn from streams jumped straight to it, or,
// for a long run, read from one table of their exclusive-or over the generator's period.
#pragma once

#include "ciphers/period_table.h"
#include "ciphers/run_table.h"
#include "ciphers/stretch_transform.h"
#include "core/keys/pen_list.h"

#include <array>
#include <cstdint>

namespace vrlx {

class ByteStretchTransform : public StretchTransform {
public:
    // The table is built once the run, told or seen so far, reaches the length that pays for it.
    explicit ByteStretchTransform(const PenList& pens);
    ByteStretchTransform(const PenList& pens, KeySource source);

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override { return bytes.size(); }
    bool key_per_byte() const override { return true; }
    void expect(std::uint64_t bytes) override;

    // The bytes of a run from which the table is faster than drawing.
    static std::uint64_t table_threshold(int pens);

private:
    std::unique_ptr<PeriodTable> built_table() const;

    PenList m_pens;
    std::array<std::uint32_t, PenList::kCapacity> m_first_states{}; // each pen's state for key index 0
    RunTable<PeriodTable> m_table; // after what its build reads, so that it goes first
};

} // namespace vrlx
