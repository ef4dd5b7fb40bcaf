// Expected bytes for end-to-end checks.
#include "tests/support/expected_output.h"

namespace vrlx::testing {

RedirectedLine& RedirectedLine::item(std::string_view text)
{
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
    progress.line(std::string_view(reinterpret_cast<const char*>(omega), 2));
    return progress.bytes();
}

std::string xor_with_pens(std::string data, std::span<const std::uint32_t> pen_patterns)
{
    for (const std::uint32_t pattern : pen_patterns) {
        const std::uint32_t negated = pattern | 0x80000000u;
        std::uint32_t state = ((negated & 0xFFFFFFu) + (negated >> 24)) & 0xFFFFFFu;
        state = (state * 16598013u + 12820163u) & 0xFFFFFFu;
        for (char& byte : data) {
            state = (state * 16598013u + 12820163u) & 0xFFFFFFu;
            byte = static_cast<char>(static_cast<std::uint8_t>(byte) ^ (state >> 16));
        }
    }
    return data;
}

} // namespace vrlx::testing

namespace vrlx::testing {

std::string shift_with_pens(std::string data, std::span<const std::uint32_t> pen_patterns, TextDirection direction)
{
    for (const std::uint32_t pattern : pen_patterns) {
        const std::uint32_t negated = pattern | 0x80000000u;
        std::uint32_t state = ((negated & 0xFFFFFFu) + (negated >> 24)) & 0xFFFFFFu;
        state = (state * 16598013u + 12820163u) & 0xFFFFFFu;
        for (char& byte : data) {
            const int code = static_cast<std::uint8_t>(byte) % 128;
            if (code <= 32) {
                byte = static_cast<char>(code);
                continue;
            }
            const int low = code < 64 ? 33 : code < 96 ? 64 : 96;
            const int size = low == 33 ? 31 : 32;
            state = (state * 16598013u + 12820163u) & 0xFFFFFFu;
            const int key = static_cast<int>((static_cast<std::uint64_t>(size) * state) >> 24);
            const int step = direction == TextDirection::encrypt ? key : size - key;
            byte = static_cast<char>(low + (code - low + step) % size);
        }
    }
    return data;
}

} // namespace vrlx::testing
