// The console when standard output is a terminal: the display model the tools print into, and
// the view that copies it out to the terminal.
#pragma once

#include "core/console/display_model.h"
#include "core/console/line_end.h"
#include "core/console/terminal_view.h"

#include <cstdint>
#include <string_view>

namespace vrlx {

class Terminal;

// The view holds on to the model, so neither is ever copied or moved.
class TerminalDisplay {
public:
    explicit TerminalDisplay(Terminal& terminal);
    ~TerminalDisplay(); // brings the terminal up to date
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    void clear_display();
    void print_item(std::string_view item, LineEnd line_end);
    void print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second);
    void flush() { m_view.refresh(); }

private:
    DisplayModel m_model;
    TerminalView m_view;
};

} // namespace vrlx
