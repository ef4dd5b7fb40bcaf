// Only what the checksums cover is right in every field; the rest (the central directory's
// offsets, the PNG header's values) is plausible but unchecked.
#include "tests/vorlix/format_files.h"

#include <stdexcept>
#include <zlib.h>

namespace vrlx::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc_of(const Bytes& bytes)
{
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

void put_big32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_little(Bytes& out, std::uint32_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
}

Bytes deflated(const Bytes& content, int window_bits)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Bytes out(deflateBound(&stream, static_cast<uLong>(content.size())) + 32);
    stream.next_in = const_cast<Bytef*>(content.data());
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void png_chunk(Bytes& out, const char* type, const Bytes& data)
{
    put_big32(out, static_cast<std::uint32_t>(data.size()));
    Bytes covered(type, type + 4);
    covered.insert(covered.end(), data.begin(), data.end());
    out.insert(out.end(), covered.begin(), covered.end());
    put_big32(out, crc_of(covered));
}

void zip_local(Bytes& out, const std::string& name, int method, bool descriptor, const Bytes& content,
               const Bytes& data)
{
    put_little(out, 0x04034B50, 4);
    put_little(out, 20, 2);
    put_little(out, descriptor ? 8 : 0, 2);
    put_little(out, static_cast<std::uint32_t>(method), 2);
    put_little(out, 0, 4); // time and date
    put_little(out, descriptor ? 0 : crc_of(content), 4);
    put_little(out, descriptor ? 0 : static_cast<std::uint32_t>(data.size()), 4);
    put_little(out, descriptor ? 0 : static_cast<std::uint32_t>(content.size()), 4);
    put_little(out, static_cast<std::uint32_t>(name.size()), 2);
    put_little(out, 0, 2);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    if (descriptor) {
        put_little(out, 0x08074B50, 4);
        put_little(out, crc_of(content), 4);
        put_little(out, static_cast<std::uint32_t>(data.size()), 4);
        put_little(out, static_cast<std::uint32_t>(content.size()), 4);
    }
}

} // namespace

Bytes gzip_file(const Bytes& content)
{
    return deflated(content, 31);
}

Bytes png_file(const Bytes& data)
{
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_big32(header, 16);
    put_big32(header, 16);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    png_chunk(out, "IHDR", header);
    png_chunk(out, "IDAT", data);
    png_chunk(out, "IEND", {});
    return out;
}

Bytes zip_file(const Bytes& stored, const Bytes& deflated_content)
{
    Bytes out;
    zip_local(out, "stored.txt", 0, false, stored, stored);
    zip_local(out, "deflated.txt", 8, true, deflated_content, deflated(deflated_content, -15));
    put_little(out, 0x02014B50, 4); // the central directory's first record, cut short
    out.insert(out.end(), 42, 0);
    put_little(out, 0x06054B50, 4);
    out.insert(out.end(), 18, 0);
    return out;
}

} // namespace vrlx::testing
