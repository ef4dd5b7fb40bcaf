// The text cipher over a stretch for every pen at once. The key index of a byte is the number
// of bytes before it that draw a key, the same in every pass, since a shift keeps each code in
// its class; and shifts within a class add up. So the pens' keys are drawn from streams jumped
// to the index and summed, or, for a long run, read from tables of those sums over the
// generator's period, one for each class size.
#pragma once

#include "ciphers/period_table.h"
#include "ciphers/stretch_transform.h"
#include "ciphers/text_cipher.h"
#include "core/tool/pen_list.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vrlx {

class TextStretchTransform : public StretchTransform {
public:
    // The tables are built once the stretches seen reach the length that pays for them.
    TextStretchTransform(TextMode mode, const PenList& pens);
    TextStretchTransform(TextMode mode, const PenList& pens, KeySource source);

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override;

    // The bytes of a run from which the tables are faster than drawing.
    static std::uint64_t table_threshold(int pens);

private:
    struct Tables {
        PeriodTable keys31;
        PeriodTable keys32;
    };
    bool wants_tables(std::uint64_t bytes_seen) const;
    // The tables, built by the first stretch that wants them while the others wait, or null.
    const Tables* tables_for(std::uint64_t bytes);

    TextMode m_mode;
    PenList m_pens;
    KeySource m_source;
    std::atomic<std::uint64_t> m_bytes_seen = 0;
    std::array<std::uint32_t, PenList::kCapacity> m_first_states{}; // each pen's state for key index 0
    std::mutex m_building;
    std::unique_ptr<Tables> m_tables; // under m_building
    std::atomic<const Tables*> m_ready = nullptr;
};

} // namespace vrlx
