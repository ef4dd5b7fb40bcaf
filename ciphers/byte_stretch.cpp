// Every pass at once: the exclusive-or of the pens' key bytes, drawn or looked up.
#include "ciphers/byte_stretch.h"

#include "ciphers/byte_kernels.h"
#include "core/keys/key_stream.h"

#include <algorithm>

namespace vrlx {

ByteStretchTransform::ByteStretchTransform(const PenList& pens)
    : ByteStretchTransform(pens, KeySource::chosen_by_length)
{
}

ByteStretchTransform::ByteStretchTransform(const PenList& pens, KeySource source)
    : m_pens(pens)
    , m_table(source, table_threshold(pens.count()), [this] { return built_table(); })
{
    for (std::size_t pen = 0; pen < m_pens.pens().size(); ++pen)
        m_first_states[pen] = KeyStream::state_for_key(m_pens.pens()[pen], 0);
}

// The break-even run lengths that bench/cipher_kernels_bench (vrlx_break_even) measured, by
// pen count, rounded: the build draws a whole period of keys and touches 16 MiB afresh, and
// each byte then saves one draw per pen. One pen's keys are drawn nearly as fast as the table
// is read, so it barely ever pays.
std::uint64_t ByteStretchTransform::table_threshold(int pens)
{
    constexpr std::array<std::uint64_t, PenList::kCapacity> kMebibytes = {400, 90, 64, 48, 40, 34, 32, 29, 28, 28};
    return kMebibytes[static_cast<std::size_t>(std::clamp(pens, 1, PenList::kCapacity) - 1)] << 20;
}

std::unique_ptr<PeriodTable> ByteStretchTransform::built_table() const
{
    auto table = std::make_unique<PeriodTable>();
    const auto states = std::span(m_first_states).first(m_pens.pens().size());
    fill_in_parts(states, [&](std::span<const std::uint32_t> from, std::size_t begin, std::size_t count) {
        fold_byte_keys(from, {table->entries() + begin, count});
    });
    table->repeat_start();
    return table;
}

void ByteStretchTransform::expect(std::uint64_t bytes)
{
    if (m_pens.count() > 0)
        m_table.expect(bytes);
}

std::uint64_t ByteStretchTransform::transform(std::span<std::uint8_t> bytes, std::uint64_t key_index)
{
    const std::uint64_t next_index = key_index + bytes.size();
    if (m_pens.count() == 0)
        return next_index;
    if (const PeriodTable* table = m_table.for_stretch(bytes.size())) {
        while (!bytes.empty()) {
            const std::uint64_t to_wrap = PeriodTable::kEntries - key_index % PeriodTable::kEntries;
            const std::span<std::uint8_t> piece = bytes.first(std::min<std::uint64_t>(bytes.size(), to_wrap));
            xor_keys(piece, table->at(key_index));
            key_index += piece.size();
            bytes = bytes.subspan(piece.size());
        }
        return next_index;
    }
    std::array<std::uint32_t, PenList::kCapacity> states{};
    for (std::size_t pen = 0; pen < m_pens.pens().size(); ++pen)
        states[pen] = KeyStream::advanced_by(m_first_states[pen], key_index);
    xor_with_drawn_keys(bytes, std::span(states).first(m_pens.pens().size()));
    return next_index;
}

} // namespace vrlx
