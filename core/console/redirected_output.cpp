// Buffered byte output with the column counting that the fit rule needs.
#include "core/console/redirected_output.h"

#include "core/console/display_model.h"
#include "core/platform/terminal.h"

namespace vrlx {

namespace {

constexpr int kTabWidth = 8;

} // namespace

RedirectedOutput::RedirectedOutput(Terminal& terminal) : m_terminal(terminal)
{
    m_buffer.reserve(kBufferSize);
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

void RedirectedOutput::flush()
{
    if (m_buffer.empty())
        return;
    m_terminal.write_output(m_buffer);
    m_buffer.clear();
}

void RedirectedOutput::write_byte(char byte)
{
    if (m_buffer.size() + 2 > kBufferSize)
        flush();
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
}

} // namespace vrlx
