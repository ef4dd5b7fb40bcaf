// The tools' text output: a text-mode display model shown on a real terminal, or the bytes
// as they are when standard output is redirected.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace vrlx {

class Terminal;

enum class LineEnd { without, with };

class Console {
public:
    // Decides once whether standard output is a terminal (display) or redirected.
    explicit Console(Terminal& terminal);
    ~Console(); // brings the terminal up to date
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void clear_display();
    // One item each; the fit rule applies before it is written.
    void print_text(std::string_view text, LineEnd line_end);
    void print_glyph(std::uint8_t glyph, LineEnd line_end = LineEnd::without);
    // Brings the terminal up to date now: before a failure report and before a key is read.
    void flush();

private:
    class Implementation;
    std::unique_ptr<Implementation> m_implementation;
};

} // namespace vrlx
