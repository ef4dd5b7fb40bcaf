// The binary cipher over a stretch for every pen at once. The key index of a byte is its
// offset in the file; the pens' key bytes are drawn from streams jumped straight to it, or,
// for a long run, read from one table of their exclusive-or over the generator's period.
#pragma once

#include "ciphers/period_table.h"
#include "ciphers/stretch_transform.h"
#include "core/tool/pen_list.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vrlx {

class ByteStretchTransform : public StretchTransform {
public:
    // The table is built once the stretches seen reach the length that pays for it.
    explicit ByteStretchTransform(const PenList& pens);
    ByteStretchTransform(const PenList& pens, KeySource source);

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;

    // The bytes of a run from which the table is faster than drawing.
    static std::uint64_t table_threshold(int pens);

private:
    bool wants_table() const;
    void build_table();

    PenList m_pens;
    KeySource m_source;
    std::uint64_t m_bytes_seen = 0;
    std::array<std::uint32_t, PenList::kCapacity> m_first_states{}; // each pen's state for key index 0
    std::unique_ptr<PeriodTable> m_table;
};

} // namespace vrlx
