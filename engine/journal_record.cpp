// Fields are little-endian 64-bit words at fixed offsets, so that a journal left by one build
// is read by any other.
#include "engine/journal_record.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vrlx {

namespace {

constexpr std::string_view kMagic = "VRLXJNL2";
// Two slots, one zone in flight, and the digest of a zone over its bytes.
constexpr std::string_view kEarlierMagic = "VRLXJNL1";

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
    std::string text()
    {
        std::string text;
        for (std::size_t index = 0; index < kRunWordSize; ++index) {
            if (m_bytes[m_at + index] != 0)
                text.push_back(static_cast<char>(m_bytes[m_at + index]));
        }
        m_at += kRunWordSize;
        return text;
    }
    template <std::size_t size>
    void bytes(std::array<std::uint8_t, size>& bytes)
    {
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), size, bytes.begin());
        m_at += size;
    }
    std::size_t at() const { return m_at; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

bool consistent(const JournalRecord& record)
{
    return record.zone_size >= kSectorSize && record.zone_size <= kLargestZone && record.zone_size % kSectorSize == 0 &&
           record.stretch_size >= kSectorSize && record.stretch_size <= record.zone_size &&
           record.stretch_size % kSectorSize == 0 && record.window == kWindow &&
           record.position % record.zone_size == 0 && record.position < record.length &&
           record.old_sums.size() == sectors_in(zone_length(record));
}

} // namespace

std::uint64_t zone_digest_of(std::span<const std::uint64_t> stretch_digests)
{
    std::vector<std::uint8_t> words(8 * stretch_digests.size());
    for (std::size_t index = 0; index < stretch_digests.size(); ++index) {
        for (std::size_t byte = 0; byte < 8; ++byte)
            words[8 * index + byte] = static_cast<std::uint8_t>(stretch_digests[index] >> (8 * byte));
    }
    return digest_of(words);
}

std::uint64_t zone_digest_of(std::span<const std::uint8_t> zone, std::size_t stretch_size)
{
    std::vector<std::uint64_t> digests;
    for (std::size_t begin = 0; begin < zone.size(); begin += stretch_size)
        digests.push_back(digest_of(zone.subspan(begin, std::min(stretch_size, zone.size() - begin))));
    return zone_digest_of(digests);
}

bool holds_earlier_layout(std::span<const std::uint8_t> slot)
{
    return slot.size() >= kEarlierMagic.size() &&
           std::equal(kEarlierMagic.begin(), kEarlierMagic.end(), slot.begin(),
                      [](char letter, std::uint8_t byte) { return static_cast<std::uint8_t>(letter) == byte; });
}

std::uint64_t zone_length(const JournalRecord& record)
{
    return std::min(record.zone_size, record.length - record.position);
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
    const std::uint64_t sums = in.word();
    if (sums > kLargestZone / kSectorSize || record_size(static_cast<std::size_t>(sums)) > slot.size())
        return std::nullopt;
    record.old_sums.resize(static_cast<std::size_t>(sums));
    for (auto& sum : record.old_sums)
        sum = in.word();
    const std::size_t covered = in.at();
    if (in.word() != digest_of(slot.first(covered)) || !consistent(record))
        return std::nullopt;
    return record;
}

} // namespace vrlx
