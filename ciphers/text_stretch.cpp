// Every pass at once: the pens' summed shifts, drawn or looked up.
#include "ciphers/text_stretch.h"

#include "ciphers/text_kernels.h"
#include "core/keys/key_stream.h"

#include <algorithm>

namespace vrlx {

namespace {

// Bytes per call of the shift on the tables: each byte uses at most one key, so a piece reads
// within the entries a table repeats past its end.
constexpr std::size_t kTablePieceBytes = PeriodTable::kRepeated - kKeyReadSlack;

} // namespace

TextStretchTransform::TextStretchTransform(TextMode mode, const PenList& pens)
    : TextStretchTransform(mode, pens, KeySource::chosen_by_length)
{
}

TextStretchTransform::TextStretchTransform(TextMode mode, const PenList& pens, KeySource source)
    : m_mode(mode)
    , m_pens(pens)
    , m_tables(source, table_threshold(pens.count()), [this] { return built_tables(); })
{
    for (std::size_t pen = 0; pen < m_pens.pens().size(); ++pen)
        m_first_states[pen] = KeyStream::state_for_key(m_pens.pens()[pen], 0);
}

// The break-even run lengths that bench/cipher_kernels_bench (vrlxt_break_even) measured on
// text of printable characters, by pen count, rounded: the build folds a whole period of keys
// for both class sizes into 32 MiB touched afresh, and each drawing byte then saves one draw
// per pen.
std::uint64_t TextStretchTransform::table_threshold(int pens)
{
    constexpr std::array<std::uint64_t, PenList::kCapacity> kMebibytes = {45, 35, 32, 29, 27, 25, 24, 23, 22, 22};
    return kMebibytes[static_cast<std::size_t>(std::clamp(pens, 1, PenList::kCapacity) - 1)] << 20;
}

std::unique_ptr<TextStretchTransform::Tables> TextStretchTransform::built_tables() const
{
    auto tables = std::make_unique<Tables>();
    const auto states = std::span(m_first_states).first(m_pens.pens().size());
    fill_in_parts(states, [&](std::span<const std::uint32_t> from, std::size_t begin, std::size_t count) {
        fold_text_keys(from, m_mode, tables->keys31.entries() + begin, tables->keys32.entries() + begin, count);
    });
    tables->keys31.repeat_start();
    tables->keys32.repeat_start();
    return tables;
}

void TextStretchTransform::expect(std::uint64_t bytes)
{
    if (m_pens.count() > 0)
        m_tables.expect(bytes);
}

std::uint64_t TextStretchTransform::keys_in(std::span<const std::uint8_t> bytes) const
{
    return count_drawing(bytes);
}

std::uint64_t TextStretchTransform::transform(std::span<std::uint8_t> bytes, std::uint64_t key_index)
{
    if (m_pens.count() == 0)
        return key_index + count_drawing(bytes);
    if (const Tables* tables = m_tables.for_stretch(bytes.size())) {
        while (!bytes.empty()) {
            const std::span<std::uint8_t> piece = bytes.first(std::min(bytes.size(), kTablePieceBytes));
            key_index += shift_forwards(piece, tables->keys31.at(key_index), tables->keys32.at(key_index));
            bytes = bytes.subspan(piece.size());
        }
        return key_index;
    }
    std::array<std::uint32_t, PenList::kCapacity> states{};
    for (std::size_t pen = 0; pen < m_pens.pens().size(); ++pen)
        states[pen] = KeyStream::advanced_by(m_first_states[pen], key_index);
    return key_index + shift_with_drawn_keys(bytes, m_mode, std::span(states).first(m_pens.pens().size()));
}

} // namespace vrlx
