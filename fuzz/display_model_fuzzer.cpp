// Any items printed through Console on a terminal of any claimed size, refreshed at any
// moments. The display model keeps its cursor in the text window and its last row blank,
// and what the terminal is sent, applied to a small VT100 terminal, shows exactly the model's
// cells and cursor once the console is flushed.
//
// Input: columns and rows, a byte each (see side_of; both zero: no size known), then items:
// a control byte (bit 0 a line end, bit 1 a glyph rather than a text, bits 2 to 7 the clock's
// step in milliseconds), a length byte, and that many bytes of text.
#include "core/console/console.h"
#include "core/console/cp437.h"
#include "core/console/display_model.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/vt100_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrlx::fuzz {
namespace {

std::vector<std::string> pictures_of(const DisplayModel& model)
{
    std::vector<std::string> lines;
    for (int row = 1; row <= model.rows(); ++row) {
        std::string line;
        for (const char byte : model.row_text(row))
            line += cp437_picture(static_cast<std::uint8_t>(byte));
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return lines;
}

constexpr int kLargestCheckedGrid = 128 * 64;

// Mostly small sides, so that a run is quick and scrolls often, with some beyond the largest
// side the display takes and some no terminal would claim.
int side_of(std::uint8_t byte)
{
    if (byte < 0xE0)
        return byte % 96;
    if (byte < 0xFE)
        return 96 + (byte - 0xE0) * 40;
    return byte == 0xFE ? -1 : 32767;
}

void check_cursor(const DisplayModel& model)
{
    require(model.cursor_row() >= 1 && model.cursor_row() <= model.window_rows(), "the cursor stays in the window");
    require(model.cursor_column() >= 1 && model.cursor_column() <= model.columns() + 1,
            "the cursor's column is on the line or just past it");
}

void check_items(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const int columns = side_of(next());
    const int rows = side_of(next());
    testing::FakeTerminal terminal;
    terminal.output_terminal = true;
    if (columns != 0 || rows != 0)
        terminal.terminal_size = TerminalSize{columns, rows};

    DisplayModel model(terminal.terminal_size);
    {
        Console console(terminal);
        console.clear_display();
        model.clear_display();
        const std::string blank_row(static_cast<std::size_t>(model.columns()), ' ');
        while (at < size) {
            const std::uint8_t control = next();
            const std::size_t length = next();
            const std::string text(reinterpret_cast<const char*>(data) + at, std::min(length, size - at));
            at += text.size();
            const LineEnd line_end = (control & 1) != 0 ? LineEnd::with : LineEnd::without;
            if ((control & 2) != 0 && !text.empty()) {
                console.print_glyph(static_cast<std::uint8_t>(text.front()), line_end);
                model.print_item(text.substr(0, 1), line_end);
            } else {
                console.print_text(text, line_end);
                model.print_item(text, line_end);
            }
            terminal.advance_clock(std::chrono::milliseconds(control >> 2));
            check_cursor(model);
            require(model.row_text(model.rows()) == blank_row, "the last row is never written");
        }
    }
    // The VT100 terminal is slow on a large grid, and the view does the same there as on a
    // small one; large grids still go through the model and the view above.
    if (model.columns() * model.rows() > kLargestCheckedGrid)
        return;
    testing::Vt100Screen screen(model.columns(), model.rows());
    screen.apply(terminal.output);
    require(!::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(), "only known sequences are sent");
    require(screen.lines() == pictures_of(model), "the terminal shows the model's cells");
    require(screen.cursor_row() == model.cursor_row(), "the terminal's cursor row is the model's");
    require(screen.cursor_column() == std::min(model.cursor_column(), model.columns()),
            "the terminal's cursor column is the model's");
}

} // namespace
} // namespace vrlx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vrlx::fuzz::check_items(data, size);
    return 0;
}
