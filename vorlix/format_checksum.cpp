// Each type is parsed as it streams by, holding no more than a header at a time; what is
// compressed is inflated into a scratch buffer and thrown away, only its CRC kept. What
// follows the part a checksum covers (bytes after a gzip member, a ZIP's central
// directory) is not checked: the same pens decrypt it, so the part checked speaks for it.
#include "vorlix/format_checksum.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace vrlx {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kScratch = std::size_t{64} * 1024;
constexpr std::uint32_t kLongestPngChunk = 0x7FFFFFFF;

std::uint32_t big_endian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint32_t little_endian16(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8;
}

std::uint32_t little_endian32(const std::uint8_t* bytes)
{
    return little_endian16(bytes) | little_endian16(bytes + 2) << 16;
}

std::uint64_t little_endian64(const std::uint8_t* bytes)
{
    return std::uint64_t{little_endian32(bytes)} | std::uint64_t{little_endian32(bytes + 4)} << 32;
}

std::uint32_t crc_of(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    // zlib takes lengths as uInt: fed in pieces that fit.
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), 1U << 30);
        crc = static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(part)));
        bytes = bytes.subspan(part);
    }
    return crc;
}

// Collects a header that may arrive split across pieces.
class Gather {
public:
    // Takes from `input` until `size` bytes are held; whether they are.
    bool take(std::span<const std::uint8_t>& input, std::size_t size)
    {
        const std::size_t wanted = std::min(size - std::min(size, m_held.size()), input.size());
        m_held.insert(m_held.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(wanted));
        input = input.subspan(wanted);
        return m_held.size() >= size;
    }
    const std::uint8_t* data() const { return m_held.data(); }
    void clear() { m_held.clear(); }

private:
    std::vector<std::uint8_t> m_held;
};

// A zlib inflate stream whose output only feeds a CRC.
class Inflater {
public:
    // 31: a gzip stream, whose trailer zlib checks itself; -15: raw deflate.
    explicit Inflater(int window_bits) : m_scratch(kScratch) { m_ok = inflateInit2(&m_stream, window_bits) == Z_OK; }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    enum class Step { wants_more, ended, broken };

    // Inflates from `input`, leaving in it what follows the stream's end.
    Step inflate_from(std::span<const std::uint8_t>& input)
    {
        if (!m_ok)
            return Step::broken;
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 1U << 30));
        const uInt offered = m_stream.avail_in;
        Step step = Step::wants_more;
        for (;;) {
            m_stream.next_out = m_scratch.data();
            m_stream.avail_out = static_cast<uInt>(m_scratch.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const std::size_t produced = m_scratch.size() - m_stream.avail_out;
            m_crc = crc_of(m_crc, {m_scratch.data(), produced});
            m_length += produced;
            if (status == Z_STREAM_END) {
                step = Step::ended;
                break;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                m_message = m_stream.msg != nullptr ? m_stream.msg : "broken data";
                step = Step::broken;
                break;
            }
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
                break;
        }
        input = input.subspan(offered - m_stream.avail_in);
        return step;
    }
    void restart()
    {
        inflateReset(&m_stream);
        m_crc = 0;
        m_length = 0;
    }
    std::uint32_t crc() const { return m_crc; }
    std::uint64_t length() const { return m_length; }
    // Input taken in since the last restart.
    std::uint64_t taken() const { return m_stream.total_in; }
    const std::string& message() const { return m_message; }

private:
    z_stream m_stream{};
    std::vector<Bytef> m_scratch;
    bool m_ok = false;
    std::uint32_t m_crc = 0;
    std::uint64_t m_length = 0;
    std::string m_message;
};

} // namespace

class FormatChecksum::Parser {
public:
    explicit Parser(std::string format) : m_format(std::move(format)) {}
    virtual ~Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Nothing is parsed once the outcome is settled.
    void feed(std::span<const std::uint8_t> bytes)
    {
        if (!m_failed && !m_stopped)
            parse(bytes);
    }
    virtual ChecksumOutcome finish() const
    {
        if (m_failed)
            return {ChecksumState::failed, m_format, m_detail};
        return {m_checked > 0 ? ChecksumState::verified : ChecksumState::none, m_format, {}};
    }

protected:
    virtual void parse(std::span<const std::uint8_t> bytes) = 0;
    void fail(std::string detail)
    {
        m_failed = true;
        m_detail = std::move(detail);
    }
    void checked() { ++m_checked; }
    bool settled() const { return m_failed || m_stopped; }
    // What follows carries nothing more to check.
    void stop() { m_stopped = true; }

private:
    std::string m_format;
    std::string m_detail;
    bool m_failed = false;
    bool m_stopped = false;
    std::size_t m_checked = 0;
};

namespace {

// Members one after another, as gzip writes them when files are joined; anything after the
// last one that does not start a member is left alone, as gzip leaves it.
class GzipParser final : public FormatChecksum::Parser {
public:
    GzipParser() : Parser("gzip"), m_inflater(31) {}

    ChecksumOutcome finish() const override
    {
        ChecksumOutcome outcome = Parser::finish();
        const std::size_t header = header_length();
        const std::uint64_t taken = m_earlier_members + m_inflater.taken();
        outcome.inflated_cleanly = header != 0 && taken > header ? taken - header : 0;
        return outcome;
    }

private:
    static constexpr std::size_t kHeldStart = 1024;

    // The first member's header: its fixed part, then the optional fields its flags name.
    // Those are taken in unchecked, so they are no evidence; 0 when it ends beyond the start
    // held, or its flags have reserved bits set.
    std::size_t header_length() const
    {
        const std::vector<std::uint8_t>& start = m_start;
        if (start.size() < 10 || (start[3] & 0xE0) != 0)
            return 0;
        const std::uint8_t flags = start[3];
        std::size_t at = 10;
        if ((flags & 0x04) != 0) {
            if (at + 2 > start.size())
                return 0;
            at += 2 + little_endian16(start.data() + at);
        }
        for (const std::uint8_t text_field : {std::uint8_t{0x08}, std::uint8_t{0x10}}) {
            if ((flags & text_field) == 0)
                continue;
            while (at < start.size() && start[at] != 0)
                ++at;
            ++at;
        }
        if ((flags & 0x02) != 0)
            at += 2;
        return at <= start.size() ? at : 0;
    }

    void parse(std::span<const std::uint8_t> bytes) override
    {
        const std::size_t held = std::min(kHeldStart - m_start.size(), bytes.size());
        m_start.insert(m_start.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(held));
        while (!bytes.empty()) {
            if (m_between) {
                if (!m_magic.take(bytes, 2))
                    return;
                if (m_magic.data()[0] != 0x1F || m_magic.data()[1] != 0x8B)
                    return stop();
                m_between = false;
                m_earlier_members += m_inflater.taken();
                m_inflater.restart();
                std::span<const std::uint8_t> magic(m_magic.data(), 2);
                m_inflater.inflate_from(magic);
                m_magic.clear();
            }
            const auto step = m_inflater.inflate_from(bytes);
            if (step == Inflater::Step::broken)
                return fail(detail_of(m_inflater.message()));
            if (step == Inflater::Step::wants_more)
                return;
            checked();
            m_between = true;
        }
    }
    static std::string detail_of(const std::string& message)
    {
        if (message == "incorrect data check")
            return "the CRC-32 of what it inflates to does not match";
        if (message == "incorrect length check")
            return "the length of what it inflates to does not match";
        return "it does not inflate (" + message + ")";
    }

    Inflater m_inflater;
    Gather m_magic;
    bool m_between = false;
    std::uint64_t m_earlier_members = 0;
    std::vector<std::uint8_t> m_start;
};

class PngParser final : public FormatChecksum::Parser {
public:
    PngParser() : Parser("PNG") {}

private:
    enum class Part { signature, header, data, crc };

    void parse(std::span<const std::uint8_t> bytes) override
    {
        while (!bytes.empty()) {
            switch (m_part) {
            case Part::signature:
                if (!m_held.take(bytes, kPngSignature.size()))
                    return;
                m_held.clear();
                m_part = Part::header;
                break;
            case Part::header:
                if (!m_held.take(bytes, 8))
                    return;
                m_left = big_endian32(m_held.data());
                // No chunk this long exists: what follows is not PNG, and holds no CRC to check.
                if (m_left > kLongestPngChunk)
                    return stop();
                std::memcpy(m_type, m_held.data() + 4, 4);
                m_crc = crc_of(0, {m_held.data() + 4, 4});
                m_held.clear();
                m_part = Part::data;
                break;
            case Part::data: {
                const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, bytes.size()));
                m_crc = crc_of(m_crc, bytes.first(part));
                bytes = bytes.subspan(part);
                m_left -= part;
                if (m_left == 0)
                    m_part = Part::crc;
                break;
            }
            case Part::crc:
                if (!m_held.take(bytes, 4))
                    return;
                if (big_endian32(m_held.data()) != m_crc)
                    return fail("the CRC of chunk " + std::to_string(m_chunks + 1) + " (" + std::string(m_type, 4) +
                                ") does not match");
                checked();
                ++m_chunks;
                m_held.clear();
                if (std::memcmp(m_type, "IEND", 4) == 0)
                    return stop();
                m_part = Part::header;
                break;
            }
        }
    }

    Part m_part = Part::signature;
    Gather m_held;
    std::uint64_t m_left = 0;
    std::uint32_t m_crc = 0;
    char m_type[4]{};
    std::size_t m_chunks = 0;
};

// Local entries in file order up to the central directory. An entry that is stored or
// deflated is checked; one of another method or encrypted is passed over when its size is
// known, and ends the check when it is not (its end cannot be found without its method).
class ZipParser final : public FormatChecksum::Parser {
public:
    ZipParser() : Parser("ZIP") {}

private:
    enum class Part { signature, header, names, stored, deflated, skipped, descriptor };
    static constexpr std::size_t kHeader = 26; // after the signature
    static constexpr std::uint32_t kDescriptorFlag = 1U << 3;
    static constexpr std::uint32_t kEncryptedFlag = 1U << 0;

    void parse(std::span<const std::uint8_t> bytes) override
    {
        while (!bytes.empty() && !settled() && step(bytes)) {}
    }

    // One part of an entry; false when the rest of `bytes` is to be waited for or left.
    bool step(std::span<const std::uint8_t>& bytes)
    {
        switch (m_part) {
        case Part::signature:
            return signature(bytes);
        case Part::header:
            if (!m_held.take(bytes, kHeader))
                return false;
            read_header();
            m_held.clear();
            m_part = Part::names;
            return true;
        case Part::names:
            if (!m_held.take(bytes, m_names_length))
                return false;
            read_extra();
            m_held.clear();
            return begin_data();
        case Part::stored:
        case Part::skipped: {
            const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, bytes.size()));
            if (m_part == Part::stored)
                m_crc = crc_of(m_crc, bytes.first(part));
            bytes = bytes.subspan(part);
            m_left -= part;
            if (m_left == 0)
                end_data();
            return true;
        }
        case Part::deflated: {
            const auto inflated = m_inflater->inflate_from(bytes);
            if (inflated == Inflater::Step::broken) {
                fail("entry " + std::to_string(m_entries + 1) + " does not inflate (" + m_inflater->message() + ")");
                return false;
            }
            if (inflated == Inflater::Step::wants_more)
                return false;
            m_crc = m_inflater->crc();
            end_data();
            return true;
        }
        case Part::descriptor:
            return descriptor(bytes);
        }
        return false;
    }

    bool signature(std::span<const std::uint8_t>& bytes)
    {
        if (!m_held.take(bytes, 4))
            return false;
        const std::uint32_t signature = little_endian32(m_held.data());
        m_held.clear();
        if (signature == 0x04034B50) {
            m_part = Part::header;
            return true;
        }
        // The central directory, or whatever else: nothing more in local order.
        stop();
        return false;
    }

    void read_header()
    {
        const std::uint8_t* header = m_held.data();
        m_flags = little_endian16(header + 2);
        m_method = little_endian16(header + 4);
        m_stated_crc = little_endian32(header + 10);
        m_size = little_endian32(header + 14);
        m_names_length = little_endian16(header + 22) + little_endian16(header + 24);
        m_name_length = little_endian16(header + 22);
        m_zip64 = false;
    }

    // A ZIP64 entry gives its sizes in an extra field; its descriptor's sizes take 8 bytes.
    void read_extra()
    {
        const std::uint8_t* extra = m_held.data() + m_name_length;
        const std::size_t length = m_names_length - m_name_length;
        for (std::size_t at = 0; at + 4 <= length;) {
            const std::uint32_t id = little_endian16(extra + at);
            const std::size_t size = little_endian16(extra + at + 2);
            if (id == 0x0001 && at + 4 + size <= length) {
                m_zip64 = true;
                if (m_size == 0xFFFFFFFF && size >= 16)
                    m_size = little_endian64(extra + at + 4 + 8);
            }
            at += 4 + size;
        }
    }

    bool begin_data()
    {
        m_crc = 0;
        const bool descriptor = (m_flags & kDescriptorFlag) != 0;
        const bool readable = (m_flags & kEncryptedFlag) == 0 && (m_method == 0 || m_method == 8);
        if (readable && m_method == 8) {
            if (!m_inflater)
                m_inflater = std::make_unique<Inflater>(-15);
            m_inflater->restart();
            m_part = Part::deflated;
            return true;
        }
        if (descriptor) {
            stop();
            return false;
        }
        m_left = m_size;
        m_part = readable ? Part::stored : Part::skipped;
        if (m_left == 0)
            end_data();
        return true;
    }

    void end_data()
    {
        if ((m_flags & kDescriptorFlag) != 0) {
            m_part = Part::descriptor;
            return;
        }
        compare(m_stated_crc);
    }

    // The CRC, after an optional signature, then the two sizes.
    bool descriptor(std::span<const std::uint8_t>& bytes)
    {
        if (!m_held.take(bytes, 4))
            return false;
        const std::size_t skip = little_endian32(m_held.data()) == 0x08074B50 ? 4 : 0;
        const std::size_t length = skip + 4 + (m_zip64 ? 16 : 8);
        if (!m_held.take(bytes, length))
            return false;
        const std::uint32_t stated = little_endian32(m_held.data() + skip);
        m_held.clear();
        compare(stated);
        return m_part == Part::signature;
    }

    void compare(std::uint32_t stated)
    {
        ++m_entries;
        if (m_part != Part::skipped) {
            if (stated != m_crc) {
                fail("the CRC-32 of entry " + std::to_string(m_entries) + " does not match");
                return;
            }
            checked();
        }
        m_part = Part::signature;
    }

    Part m_part = Part::signature;
    Gather m_held;
    std::unique_ptr<Inflater> m_inflater;
    std::uint32_t m_flags = 0;
    std::uint32_t m_method = 0;
    std::uint32_t m_stated_crc = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_left = 0;
    std::size_t m_names_length = 0;
    std::size_t m_name_length = 0;
    bool m_zip64 = false;
    std::uint32_t m_crc = 0;
    std::size_t m_entries = 0;
};

std::unique_ptr<FormatChecksum::Parser> parser_for(std::span<const std::uint8_t> start)
{
    if (start[0] == 0x1F && start[1] == 0x8B && start[2] == 8)
        return std::make_unique<GzipParser>();
    if (std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin()))
        return std::make_unique<PngParser>();
    if (little_endian32(start.data()) == 0x04034B50)
        return std::make_unique<ZipParser>();
    return nullptr;
}

} // namespace

FormatChecksum::FormatChecksum() = default;
FormatChecksum::~FormatChecksum() = default;

void FormatChecksum::feed(std::span<const std::uint8_t> bytes)
{
    if (!m_decided) {
        const std::size_t part = std::min(sizeof m_start - m_started, bytes.size());
        std::copy_n(bytes.begin(), part, m_start + m_started);
        m_started += part;
        bytes = bytes.subspan(part);
        if (m_started < sizeof m_start)
            return;
        m_decided = true;
        m_parser = parser_for(m_start);
        if (m_parser)
            m_parser->feed(m_start);
    }
    if (m_parser)
        m_parser->feed(bytes);
}

bool FormatChecksum::applies() const
{
    return m_parser != nullptr;
}

ChecksumOutcome FormatChecksum::finish()
{
    return m_parser ? m_parser->finish() : ChecksumOutcome{};
}

ChecksumOutcome check_format_checksum(std::span<const std::uint8_t> result)
{
    FormatChecksum checksum;
    checksum.feed(result);
    return checksum.finish();
}

} // namespace vrlx
