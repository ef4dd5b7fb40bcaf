// A small program that prints through Console on the real terminal, for the end-to-end tests:
// "screen" draws a fixed page of glyphs, wraps and scrolling; "flood" prints many lines, to
// show that a closed pipe does not stop it.
#include "core/console/console.h"
#include "core/platform/posix/posix_terminal.h"

#include <csignal>
#include <string>
#include <string_view>

namespace {

void print_screen(vrlx::Console& console)
{
    using vrlx::LineEnd;
    console.clear_display();
    console.print_text("Scrolled away", LineEnd::with);
    console.print_text("Glyphs: ", LineEnd::without);
    for (const int glyph : {24, 25, 18, 224, 234, 1, 3, 176, 219, 0, 127})
        console.print_glyph(static_cast<std::uint8_t>(glyph));
    console.print_text("", LineEnd::with);
    console.print_text("Busy ", LineEnd::without);
    for (int block = 0; block < 100; ++block)
        console.print_glyph(static_cast<std::uint8_t>(24 + block % 2));
    console.print_text("\xEA\xEA", LineEnd::with);
    console.print_text(std::string(59, '-'), LineEnd::without);
    console.print_text("does not fit in what is left", LineEnd::with);
    console.print_text("a\tb\tc", LineEnd::with);
    for (int line = 1; line <= 17; ++line)
        console.print_text("Line " + std::to_string(line), LineEnd::with);
    console.print_text("Done", LineEnd::without);
}

void print_flood(vrlx::Console& console)
{
    for (int line = 0; line < 200000; ++line)
        console.print_text("a line of output that nobody reads", vrlx::LineEnd::with);
}

} // namespace

int main(int argc, char** argv)
{
    // As the tools' start-up does: a closed pipe is reported by write, not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    vrlx::PosixTerminal terminal;
    vrlx::Console console(terminal);
    const std::string_view mode = argc > 1 ? argv[1] : "screen";
    if (mode == "flood")
        print_flood(console);
    else
        print_screen(console);
    return 0;
}
