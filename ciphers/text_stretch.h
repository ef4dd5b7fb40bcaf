// The text cipher over a stretch for every pen at once. The key index of a byte is the number
// of bytes before it that draw a key, the same in every pass, since a shift keeps each code in
// its class; and shifts within a class add up. So the pens' keys are drawn from streams jumped
// to the index and summed, or, for a long run, read from tables of those sums over the
// generator's period, one for each class size.
#pragma once

#include "ciphers/period_table.h"
#include "ciphers/run_table.h"
#include "ciphers/stretch_transform.h"
#include "ciphers/text_cipher.h"
#include "core/keys/pen_list.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vrlx {

class TextStretchTransform : public StretchTransform {
public:
    // The tables are built once the run, told or seen so far, reaches the length that pays for them.
    TextStretchTransform(TextMode mode, const PenList& pens);
    TextStretchTransform(TextMode mode, const PenList& pens, KeySource source);

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override;
    void expect(std::uint64_t bytes) override;

    // The bytes of a run from which the tables are faster than drawing.
    static std::uint64_t table_threshold(int pens);

private:
    struct Tables {
        PeriodTable keys31;
        PeriodTable keys32;
    };
    std::unique_ptr<Tables> built_tables() const;

    TextMode m_mode;
    PenList m_pens;
    std::array<std::uint32_t, PenList::kCapacity> m_first_states{}; // each pen's state for key index 0
    RunTable<Tables> m_tables; // after what its build reads, so that it goes first
};

} // namespace vrlx
