// Each print goes into the model first; the view then refreshes when its interval has passed.
#include "core/console/terminal_display.h"

#include "core/platform/terminal.h"

namespace vrlx {

TerminalDisplay::TerminalDisplay(Terminal& terminal) : m_model(terminal.size()), m_view(m_model, terminal)
{
}

TerminalDisplay::~TerminalDisplay()
{
    m_view.refresh();
}

void TerminalDisplay::clear_display()
{
    m_model.clear_display();
    m_view.refresh_if_due();
}

void TerminalDisplay::print_item(std::string_view item, LineEnd line_end)
{
    m_model.print_item(item, line_end);
    m_view.refresh_if_due();
}

void TerminalDisplay::print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second)
{
    m_model.print_glyph_run(count, first, second);
    m_view.refresh_if_due();
}

} // namespace vrlx
