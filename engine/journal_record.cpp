// Fields are little-endian 64-bit words at fixed offsets, so that a journal left by one build
// is read by any other.
#include "engine/journal_record.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vrlx {

namespace {

constexpr std::string_view kMagic = "VRLXJNL4";
// Two slots, one zone in flight, and the digest of a zone over its bytes; then four slots and
// zones of at most 16 MiB; then zones of up to 64 MiB, with no digest of the next zone.
struct EarlierLayout {
    std::string_view magic;
    std::size_t slot_size;
};
constexpr std::array<EarlierLayout, 3> kEarlierLayouts = {
    {{"VRLXJNL1", kEarlierSlotSize}, {"VRLXJNL2", kEarlierSlotSize}, {"VRLXJNL3", kSlotSize}}};
constexpr std::size_t kEarlierSlots = 4;
// The tool and mode words a run writes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRuns = {
    {{"VRLX", ""}, {"VRLXT", "E"}, {"VRLXT", "D"}}};

// Into bytes sized beforehand, so that a record of thousands of sums is one pass of stores.
class Writer {
public:
    Writer(std::vector<std::uint8_t>& bytes, std::size_t size) : m_bytes(bytes) { m_bytes.resize(size); }
    void word(std::uint64_t value)
    {
        for (std::size_t index = 0; index < 8; ++index)
            m_bytes[m_at + index] = static_cast<std::uint8_t>(value >> (8 * index));
        m_at += 8;
    }
    void text(std::string_view text)
    {
        for (std::size_t index = 0; index < kRunWordSize; ++index)
            m_bytes[m_at + index] = index < text.size() ? static_cast<std::uint8_t>(text[index]) : std::uint8_t{0};
        m_at += kRunWordSize;
    }
    template <std::size_t size>
    void bytes(const std::array<std::uint8_t, size>& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at));
        m_at += size;
    }
    std::span<const std::uint8_t> written() const { return std::span(m_bytes).first(m_at); }

private:
    std::vector<std::uint8_t>& m_bytes;
    std::size_t m_at = 0;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t word()
    {
        std::uint64_t value = 0;
        for (int index = 0; index < 8; ++index)
            value |= std::uint64_t{m_bytes[m_at + static_cast<std::size_t>(index)]} << (8 * index);
        m_at += 8;
        return value;
    }
    // Up to the first zero; a byte other than zero after it is one the writer never writes.
    std::string text()
    {
        const auto word = m_bytes.subspan(m_at, kRunWordSize);
        const auto end = std::find(word.begin(), word.end(), std::uint8_t{0});
        m_stray = m_stray || std::any_of(end, word.end(), [](std::uint8_t byte) { return byte != 0; });
        m_at += kRunWordSize;
        return {word.begin(), end};
    }
    template <std::size_t size>
    void bytes(std::array<std::uint8_t, size>& bytes)
    {
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), size, bytes.begin());
        m_at += size;
    }
    std::size_t at() const { return m_at; }
    bool stray_bytes() const { return m_stray; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_stray = false;
};

bool written_run(const JournalRecord& record)
{
    return std::any_of(kRuns.begin(), kRuns.end(),
                       [&](const auto& run) { return record.tool == run.first && record.mode == run.second; });
}

bool consistent(const JournalRecord& record)
{
    if (record.zone_size < kSectorSize || record.zone_size > kLargestZone || record.zone_size % kSectorSize != 0 ||
        record.stretch_size < kSectorSize || record.stretch_size > record.zone_size ||
        record.stretch_size % kSectorSize != 0 || record.window != kWindow || record.position >= record.length ||
        record.position % record.zone_size != 0 || !written_run(record))
        return false;
    // Record n is of zone n, whose key index is the number of keys before it: one a byte in
    // the binary format, at most one in the text format.
    const std::uint64_t zone = record.position / record.zone_size;
    const bool key_fits =
        record.tool == "VRLX" ? record.key_index == record.position : record.key_index <= record.position;
    const bool has_before = zone >= kWindow;
    const bool has_next = record.length - record.position > record.zone_size;
    return record.sequence == zone && key_fits && (has_before || record.previous_digest == 0) &&
           (has_next || record.next_digest == 0) && record.old_sums.size() == sectors_in(zone_length(record));
}

// The fields after the magic, up to the number of sums, which it gives.
std::uint64_t read_header(Reader& in, JournalRecord& record)
{
    record.sequence = in.word();
    record.tool = in.text();
    record.mode = in.text();
    in.bytes(record.pens.salt);
    in.bytes(record.pens.digest);
    record.file.device = in.word();
    record.file.inode = in.word();
    record.length = in.word();
    record.zone_size = in.word();
    record.stretch_size = in.word();
    record.window = in.word();
    record.position = in.word();
    record.key_index = in.word();
    record.zone_digest = in.word();
    record.previous_digest = in.word();
    record.next_digest = in.word();
    return in.word();
}

} // namespace

namespace {

// Of the words little-endian, as a record holds them, so on any host.
std::uint64_t digest_of_words(std::span<const std::uint64_t> values)
{
    std::vector<std::uint8_t> words(8 * values.size());
    for (std::size_t index = 0; index < values.size(); ++index) {
        for (std::size_t byte = 0; byte < 8; ++byte)
            words[8 * index + byte] = static_cast<std::uint8_t>(values[index] >> (8 * byte));
    }
    return digest_of(words);
}

} // namespace

std::uint64_t zone_digest_of(std::span<const std::uint64_t> stretch_digests)
{
    return digest_of_words(stretch_digests);
}

std::uint64_t untouched_digest_of(std::span<const std::uint64_t> old_sums)
{
    return digest_of_words(old_sums);
}

std::uint64_t zone_digest_of(std::span<const std::uint8_t> zone, std::size_t stretch_size)
{
    std::vector<std::uint64_t> digests;
    for (std::size_t begin = 0; begin < zone.size(); begin += stretch_size)
        digests.push_back(digest_of(zone.subspan(begin, std::min(stretch_size, zone.size() - begin))));
    return zone_digest_of(digests);
}

bool holds_earlier_layout(std::span<const std::uint8_t> journal)
{
    const auto starts_with = [](std::span<const std::uint8_t> bytes, std::string_view magic) {
        return bytes.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), bytes.begin(),
                          [](char letter, std::uint8_t byte) { return static_cast<std::uint8_t>(letter) == byte; });
    };
    for (const EarlierLayout& layout : kEarlierLayouts) {
        for (std::size_t slot = 0; slot < kEarlierSlots && slot * layout.slot_size < journal.size(); ++slot) {
            if (starts_with(journal.subspan(slot * layout.slot_size), layout.magic))
                return true;
        }
    }
    return false;
}

std::uint64_t zone_length(const JournalRecord& record)
{
    return std::min(record.zone_size, record.length - record.position);
}

namespace {

bool all_zero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

// A word as Writer::text leaves it: `least` to `most` capitals and digits, then zeros.
bool written_word(std::span<const std::uint8_t> word, std::size_t least, std::size_t most)
{
    const auto end = std::find(word.begin(), word.end(), std::uint8_t{0});
    const auto letters = static_cast<std::size_t>(end - word.begin());
    return letters >= least && letters <= most && all_zero({end, word.end()}) &&
           std::all_of(word.begin(), end,
                       [](std::uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'); });
}

} // namespace

bool could_be_cut_first_record(std::span<const std::uint8_t> journal)
{
    if (journal.size() > kSlotSize)
        return false;
    if (journal.empty() || all_zero(journal.first(std::min(journal.size(), kSectorSize))))
        return true;
    constexpr std::size_t kHeaderSize = record_size(0) - 8;
    if (journal.size() < kHeaderSize)
        return false;
    Reader in(journal);
    if (in.text() != kMagic)
        return false;
    JournalRecord record;
    const std::uint64_t sums = read_header(in, record);
    // Where the tool and mode words are, after the magic and the sequence.
    constexpr std::size_t kToolAt = 16;
    constexpr std::size_t kModeAt = kToolAt + kRunWordSize;
    if (record.sequence != 0 || !written_word(journal.subspan(kToolAt, kRunWordSize), 1, kRunWordSize) ||
        !written_word(journal.subspan(kModeAt, kRunWordSize), 0, 1))
        return false;
    // A run's first record is of zone 0, where the key starts, with no zone before it.
    if (record.position != 0 || record.key_index != 0 || record.previous_digest != 0 || record.length == 0 ||
        record.zone_size > kLargestZone)
        return false;
    record.old_sums.resize(sectors_in(zone_length(record)));
    if (!consistent(record) || sums != record.old_sums.size())
        return false;
    // The file ends where its last sector kept ends, or where the record does.
    const std::size_t whole = record_size(record.old_sums.size());
    if (journal.size() > whole || (journal.size() % kSectorSize != 0 && journal.size() != whole))
        return false;
    // With every sector there it would be whole; a cut one lacks a sector.
    if (journal.size() < whole)
        return true;
    for (std::size_t begin = 0; begin < journal.size(); begin += kSectorSize) {
        if (all_zero(journal.subspan(begin, std::min(kSectorSize, journal.size() - begin))))
            return true;
    }
    return false;
}

namespace {

// The fields in their order, up to the checksum. record_size is checked against this, so the
// layout is written once.
template <class Out, class Record>
constexpr void put_fields(Out& out, const Record& record)
{
    out.text(kMagic);
    out.word(record.sequence);
    out.text(record.tool);
    out.text(record.mode);
    out.bytes(record.pens.salt);
    out.bytes(record.pens.digest);
    out.word(record.file.device);
    out.word(record.file.inode);
    out.word(record.length);
    out.word(record.zone_size);
    out.word(record.stretch_size);
    out.word(record.window);
    out.word(record.position);
    out.word(record.key_index);
    out.word(record.zone_digest);
    out.word(record.previous_digest);
    out.word(record.next_digest);
    out.word(record.old_sums.size());
    for (const std::uint64_t sum : record.old_sums)
        out.word(sum);
}

class SizeCounter {
public:
    constexpr void word(std::uint64_t) { m_size += 8; }
    constexpr void text(std::string_view) { m_size += kRunWordSize; }
    template <std::size_t size>
    constexpr void bytes(const std::array<std::uint8_t, size>&)
    {
        m_size += size;
    }
    constexpr std::size_t size() const { return m_size; }

private:
    std::size_t m_size = 0;
};

// A record as the compiler can build one; a field the encoder writes that this lacks does
// not compile.
template <std::size_t sums>
struct ConstantRecord {
    std::uint64_t sequence = 0;
    std::string_view tool;
    std::string_view mode;
    PenFingerprint pens;
    FileIdentity file;
    std::uint64_t length = 0;
    std::uint64_t zone_size = 0;
    std::uint64_t stretch_size = 0;
    std::uint64_t window = 0;
    std::uint64_t position = 0;
    std::uint64_t key_index = 0;
    std::uint64_t zone_digest = 0;
    std::uint64_t previous_digest = 0;
    std::uint64_t next_digest = 0;
    std::array<std::uint64_t, sums> old_sums{};
};

// With the checksum word that follows the fields.
template <std::size_t sums>
constexpr std::size_t encoded_size()
{
    SizeCounter counter;
    put_fields(counter, ConstantRecord<sums>{});
    return counter.size() + 8;
}

static_assert(record_size(0) == encoded_size<0>());
static_assert(record_size(3) == encoded_size<3>());

} // namespace

void encode_record(const JournalRecord& record, std::vector<std::uint8_t>& bytes)
{
    Writer out(bytes, record_size(record.old_sums.size()));
    put_fields(out, record);
    out.word(digest_of(out.written()));
}

std::optional<JournalRecord> decode_record(std::span<const std::uint8_t> slot)
{
    if (slot.size() < record_size(0))
        return std::nullopt;
    Reader in(slot);
    if (in.text() != kMagic)
        return std::nullopt;
    JournalRecord record;
    const std::uint64_t sums = read_header(in, record);
    if (sums > kLargestZone / kSectorSize || record_size(static_cast<std::size_t>(sums)) > slot.size())
        return std::nullopt;
    record.old_sums.resize(static_cast<std::size_t>(sums));
    for (auto& sum : record.old_sums)
        sum = in.word();
    const std::size_t covered = in.at();
    if (in.word() != digest_of(slot.first(covered)) || in.stray_bytes() || !consistent(record))
        return std::nullopt;
    return record;
}

} // namespace vrlx
