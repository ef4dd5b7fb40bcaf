// Buffered byte output with the column counting that the fit rule needs.
#include "core/console/redirected_output.h"

#include "core/console/fit_rule.h"
#include "core/platform/terminal.h"

#include <algorithm>
#include <array>

namespace vrlx {

namespace {

constexpr int kTabWidth = 8;

// Every other byte moves the column on by one.
constexpr bool moves_column_otherwise(char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

} // namespace

RedirectedOutput::RedirectedOutput(Terminal& terminal) : m_terminal(terminal)
{
    // Room for the longest stretch a glyph run appends before it looks at the size again.
    m_buffer.reserve(kBufferSize + kWidth + 2);
}

RedirectedOutput::~RedirectedOutput()
{
    flush();
}

void RedirectedOutput::print_item(std::string_view item, LineEnd line_end)
{
    if (!item_fits(item.size(), m_column, kWidth) && m_column != 1)
        write_byte('\r');
    for (const char byte : item)
        write_byte(byte);
    if (line_end == LineEnd::with)
        write_byte('\r');
}

void RedirectedOutput::print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second)
{
    const std::array<char, 2> pair{static_cast<char>(first), static_cast<char>(second)};
    if (moves_column_otherwise(pair[0]) || moves_column_otherwise(pair[1])) {
        for (std::uint64_t index = 0; index < count; ++index)
            print_item(std::string_view(&pair[index % 2], 1), LineEnd::without);
        return;
    }
    // A one-byte item fits up to the last column; past it, a line end comes first. Each
    // stretch up to the end of a line is cut from one line of the pair in turn, starting at
    // the glyph whose turn it is.
    std::array<char, kWidth + 1> line{};
    for (std::size_t at = 0; at < line.size(); ++at)
        line[at] = pair[at % 2];
    for (std::uint64_t done = 0; done < count;) {
        if (m_column > kWidth)
            write_byte('\r');
        const int room = kWidth - m_column + 1;
        const std::uint64_t length = std::min(static_cast<std::uint64_t>(room), count - done);
        m_buffer.append(&line[done % 2], static_cast<std::size_t>(length));
        m_column += static_cast<int>(length);
        done += length;
        flush_if_full();
    }
}

void RedirectedOutput::flush()
{
    if (m_buffer.empty())
        return;
    m_terminal.write_output(m_buffer);
    m_buffer.clear();
}

void RedirectedOutput::flush_if_full()
{
    if (m_buffer.size() >= kBufferSize)
        flush();
}

void RedirectedOutput::write_byte(char byte)
{
    switch (byte) {
    case '\n':
    case '\r':
        m_buffer += "\r\n";
        m_column = 1;
        break;
    case '\v':
    case '\f':
        m_buffer.push_back(byte);
        m_column = 1;
        break;
    case '\t':
        m_buffer.push_back(byte);
        m_column = ((m_column - 1) / kTabWidth + 1) * kTabWidth + 1;
        break;
    default:
        m_buffer.push_back(byte);
        ++m_column;
        break;
    }
    flush_if_full();
}

} // namespace vrlx
