// The text-mode display the tools were written for, as plain data: a grid of cells, a cursor
// and the rules by which printed items move it. The terminal view only copies it out.
#pragma once

#include "core/console/line_end.h"
#include "core/platform/terminal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

// Light grey on black: the attribute the tools print with and clear to.
inline constexpr std::uint8_t kDefaultAttribute = 0x07;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = kDefaultAttribute;
    bool operator==(const Cell&) const = default;
};

// Rows and columns count from 1. The text window is every row but the last; the cursor never
// leaves it, so printing never touches the last row. The cursor's column is width + 1 after a
// glyph in the last column, until the next glyph wraps or a line end moves it.
//
// At the window's edges the cursor-moving bytes 28 to 31 do nothing: right stops at the last
// column, left at column 1, up at the window's top row, and down at its bottom row without
// scrolling. Left from width + 1 goes to the last column. A tab writes at least one blank, as
// glyphs, and stops at the next tab stop or just past the last column, whichever comes first.
class DisplayModel {
public:
    // A size that cannot be read, or one without room for a window, is taken as 80 x 25.
    explicit DisplayModel(std::optional<TerminalSize> size);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int window_rows() const { return m_rows - 1; }
    int cursor_row() const { return m_row; }
    int cursor_column() const { return m_column; }
    const Cell& cell(int row, int column) const;
    // The character bytes of one row, blanks included.
    std::string row_text(int row) const;
    // Counts every bell byte printed, so a viewer can tell whether one has rung since it looked.
    std::uint64_t bells_rung() const { return m_bells_rung; }

    void clear_display();
    void print_item(std::string_view item, LineEnd line_end);
    // `count` one-byte items without line ends, `first`, `second`, `first`, ... A pair with a
    // byte that acts (a control byte above) is printed item by item; for any other pair the
    // cost stays within the cells of the screen however long the run, as only its last
    // screenful can be seen.
    void print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second);

private:
    Cell& cell_at(int row, int column);
    void write_byte(std::uint8_t byte);
    void put_glyph(std::uint8_t glyph);
    void tab();
    void line_end();
    void clear_rows(int first_row, int last_row);
    void scroll_window();
    std::uint64_t skip_scrolled_away(std::uint64_t count);

    int m_columns;
    int m_rows;
    std::vector<Cell> m_cells;
    int m_row = 1;
    int m_column = 1;
    std::uint8_t m_attribute = kDefaultAttribute;
    std::uint64_t m_bells_rung = 0;
};

} // namespace vrlx
