// Every call goes to the one output chosen at the start.
#include "core/console/console.h"

#include "core/platform/terminal.h"

#include <utility>

namespace vrlx {

// Both outputs offer the same set of calls, so one generic visitor serves either; the variant is
// filled during construction and never reassigned, so the terminal is asked only once.
Console::Console(Terminal& terminal) : m_output(output_for(terminal))
{
}

// Built in place: neither output can be moved.
Console::Output Console::output_for(Terminal& terminal)
{
    if (terminal.output_is_terminal())
        return Output(std::in_place_type<TerminalDisplay>, terminal);
    return Output(std::in_place_type<RedirectedOutput>, terminal);
}

void Console::clear_display()
{
    std::visit([](auto& output) { output.clear_display(); }, m_output);
}

void Console::print_text(std::string_view text, LineEnd line_end)
{
    std::visit([&](auto& output) { output.print_item(text, line_end); }, m_output);
}

void Console::print_glyph(std::uint8_t glyph, LineEnd line_end)
{
    const char byte = static_cast<char>(glyph);
    // The view points at a local, which is enough because both outputs copy the byte before
    // returning. At column 81 of 80 the room is 0, so a line end goes first.
    print_text(std::string_view(&byte, 1), line_end);
}

void Console::print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second)
{
    // One visit covers the whole run, so a terminal checks its refresh interval once, not per
    // glyph.
    std::visit([&](auto& output) { output.print_glyph_run(count, first, second); }, m_output);
}

void Console::flush()
{
    // Ignores the refresh interval on a terminal; redirected, an empty buffer writes nothing.
    std::visit([](auto& output) { output.flush(); }, m_output);
}

} // namespace vrlx
