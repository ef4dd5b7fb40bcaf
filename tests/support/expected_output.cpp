// Expected bytes for end-to-end checks.
#include "tests/support/expected_output.h"

#include "tests/support/cipher_reference.h"

#include <bit>

namespace vrlx::testing {

namespace {

// Each pattern is taken as the bit image of a float, not as a number to convert: 0x3F800000
// becomes 1.0f. Copying the bits keeps every pattern distinct, where a numeric conversion would
// round large ones.
std::vector<float> pens_of(std::span<const std::uint32_t> pen_patterns)
{
    std::vector<float> pens;
    for (const std::uint32_t pattern : pen_patterns)
        pens.push_back(std::bit_cast<float>(pattern));
    return pens;
}

std::span<std::uint8_t> as_bytes(std::string& data)
{
    return {reinterpret_cast<std::uint8_t*>(data.data()), data.size()};
}

} // namespace

// The fit test runs once, before the text is written, on its byte count; a tab counts as one byte
// there. In column 1 no break is made, so a text too long for any line starts where it is.
RedirectedLine& RedirectedLine::item(std::string_view text)
{
    // Column 71 leaves room for 10 bytes: a text of 10 stays and ends in column 81, one of 11
    // moves down. Past column 81 the room is negative, hence the signed comparison.
    const int room = 80 - m_column + 1;
    if ((text.size() >= 256 || static_cast<int>(text.size()) > room) && m_column != 1)
        end_line();
    for (const char byte : text) {
        if (byte == '\n' || byte == '\r') {
            end_line();
            continue;
        }
        m_bytes += byte;
        if (byte == '\t')
            m_column = (m_column + 7) / 8 * 8 + 1;
        else if (byte == '\v' || byte == '\f')
            m_column = 1;
        else
            ++m_column;
    }
    return *this;
}

RedirectedLine& RedirectedLine::line(std::string_view text)
{
    item(text);
    end_line();
    return *this;
}

// Each glyph is an item of its own, so a long run breaks between glyphs at the line's edge instead
// of moving down as a whole.
RedirectedLine& RedirectedLine::glyphs(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t glyph : bytes)
        item(std::string(1, static_cast<char>(glyph)));
    return *this;
}

void RedirectedLine::end_line()
{
    m_bytes += "\r\n";
    m_column = 1;
}

std::string lines(std::span<const std::string_view> texts)
{
    std::string bytes;
    for (const auto text : texts) {
        bytes += text;
        bytes += "\r\n";
    }
    return bytes;
}

// The alternation starts afresh with each pass. A length of 1300 gives 24, 25 and then 18 for the
// 276 bytes left over; a length of 0 gives nothing.
std::vector<std::uint8_t> pass_glyphs(std::uint64_t length, int passes)
{
    std::vector<std::uint8_t> glyphs;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint64_t block = 0; block < length / 512; ++block)
            glyphs.push_back(block % 2 == 0 ? 24 : 25);
        if (length % 512 != 0)
            glyphs.push_back(18);
    }
    return glyphs;
}

std::string progress_line(std::string_view name_with_blank, std::uint64_t length, int passes)
{
    const std::uint8_t alpha = 224, omega[] = {234, 234};
    RedirectedLine progress;
    progress.item("Busy flipping bits in file ").item(name_with_blank).glyphs({&alpha, 1});
    progress.glyphs(pass_glyphs(length, passes));
    // The two closing bytes go in as one item, so they are not split: in column 80 both move to
    // the next line.
    progress.line(std::string_view(reinterpret_cast<const char*>(omega), 2));
    return progress.bytes();
}

std::string xor_with_pens(std::string data, std::span<const std::uint32_t> pen_patterns)
{
    const std::vector<float> pens = pens_of(pen_patterns);
    reference_byte_passes(as_bytes(data), pens);
    return data;
}

} // namespace vrlx::testing

namespace vrlx::testing {

std::string shift_with_pens(std::string data, std::span<const std::uint32_t> pen_patterns, TextDirection direction)
{
    const std::vector<float> pens = pens_of(pen_patterns);
    reference_text_passes(as_bytes(data), pens,
                          direction == TextDirection::encrypt ? TextMode::encrypt : TextMode::decrypt);
    return data;
}

} // namespace vrlx::testing
