// Chooses, once, between the display shown on the terminal and redirected bytes.
#include "core/console/console.h"

#include "core/console/display_model.h"
#include "core/console/redirected_output.h"
#include "core/console/terminal_view.h"
#include "core/platform/terminal.h"

#include <optional>
#include <string_view>

namespace vrlx {

class Console::Implementation {
public:
    explicit Implementation(Terminal& terminal)
    {
        if (terminal.output_is_terminal()) {
            m_model.emplace(terminal.size());
            m_view.emplace(*m_model, terminal);
        } else {
            m_redirected.emplace(terminal);
        }
    }

    void clear_display()
    {
        if (m_model) {
            m_model->clear_display();
            m_view->refresh_if_due();
        }
    }

    void print_item(std::string_view item, LineEnd line_end)
    {
        if (m_model) {
            m_model->print_item(item, line_end);
            m_view->refresh_if_due();
        } else {
            m_redirected->print_item(item, line_end);
        }
    }

    void flush()
    {
        if (m_view)
            m_view->refresh();
        else
            m_redirected->flush();
    }

private:
    std::optional<DisplayModel> m_model;
    std::optional<TerminalView> m_view;
    std::optional<RedirectedOutput> m_redirected;
};

Console::Console(Terminal& terminal) : m_implementation(std::make_unique<Implementation>(terminal))
{
}

Console::~Console()
{
    m_implementation->flush();
}

void Console::clear_display()
{
    m_implementation->clear_display();
}

void Console::print_text(std::string_view text, LineEnd line_end)
{
    m_implementation->print_item(text, line_end);
}

void Console::print_glyph(std::uint8_t glyph, LineEnd line_end)
{
    const char byte = static_cast<char>(glyph);
    m_implementation->print_item(std::string_view(&byte, 1), line_end);
}

void Console::flush()
{
    m_implementation->flush();
}

} // namespace vrlx
