// Every pass at once: the exclusive-or of the pens' key bytes, drawn or looked up.
#include "ciphers/byte_stretch.h"

#include "ciphers/byte_kernels.h"
#include "core/keys/key_stream.h"

#include <algorithm>

namespace vrlx {

ByteStretchTransform::ByteStretchTransform(const PenList& pens) : m_pens(pens), m_source(KeySource::chosen_by_length)
{
    for (std::size_t pen = 0; pen < m_pens.pens().size(); ++pen)
        m_first_states[pen] = KeyStream::state_for_key(m_pens.pens()[pen], 0);
}

ByteStretchTransform::ByteStretchTransform(const PenList& pens, KeySource source) : ByteStretchTransform(pens)
{
    m_source = source;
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

bool ByteStretchTransform::wants_table(std::uint64_t bytes_seen) const
{
    return uses_period_table(m_source, bytes_seen, table_threshold(m_pens.count()));
}

const PeriodTable* ByteStretchTransform::table_for(std::uint64_t bytes)
{
    if (const PeriodTable* ready = m_ready.load(std::memory_order_acquire))
        return ready;
    if (!wants_table(m_bytes_seen.fetch_add(bytes, std::memory_order_relaxed) + bytes))
        return nullptr;
    const std::lock_guard lock(m_building);
    if (!m_table) {
        auto table = std::make_unique<PeriodTable>();
        const auto states = std::span(m_first_states).first(m_pens.pens().size());
        fill_in_parts(states, [&](std::span<const std::uint32_t> from, std::size_t begin, std::size_t count) {
            fold_byte_keys(from, {table->entries() + begin, count});
        });
        table->repeat_start();
        m_table = std::move(table);
        m_ready.store(m_table.get(), std::memory_order_release);
    }
    return m_table.get();
}

std::uint64_t ByteStretchTransform::transform(std::span<std::uint8_t> bytes, std::uint64_t key_index)
{
    const std::uint64_t next_index = key_index + bytes.size();
    if (m_pens.count() == 0)
        return next_index;
    if (const PeriodTable* table = table_for(bytes.size())) {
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
