// The tools' text output: a text-mode display model shown on a real terminal, or the bytes
// as they are when standard output is redirected.
#pragma once

#include "core/console/line_end.h"
#include "core/console/redirected_output.h"
#include "core/console/terminal_display.h"

#include <cstdint>
#include <string_view>
#include <variant>

namespace vrlx {

class Terminal;

// Whichever output it holds brings the terminal up to date when the console goes.
class Console {
public:
    // Decides once whether standard output is a terminal (display) or redirected.
    explicit Console(Terminal& terminal);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void clear_display();
    // One item each; the fit rule applies before it is written.
    void print_text(std::string_view text, LineEnd line_end);
    void print_glyph(std::uint8_t glyph, LineEnd line_end = LineEnd::without);
    // `count` glyphs first, second, first, ..., with the same bytes and the same screen as
    // print_glyph called for each. On a terminal only the last screenful is drawn, so for a
    // pair without control bytes the cost stays within the cells of the screen; redirected,
    // the bytes go out in writes of at least RedirectedOutput::kBufferSize.
    void print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second);
    // Brings the terminal up to date now: before a failure report and before a key is read.
    void flush();

private:
    using Output = std::variant<TerminalDisplay, RedirectedOutput>;
    static Output output_for(Terminal& terminal);

    Output m_output;
};

} // namespace vrlx
