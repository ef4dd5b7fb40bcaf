// The display's rules: fit, wrap, scroll, tab stops and the control bytes.
#include "core/console/display_model.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace vrlx {

namespace {

constexpr int kTabWidth = 8;

// The bytes that act instead of showing their glyph.
enum : std::uint8_t {
    kBell = 7,
    kTab = 9,
    kLineFeed = 10,
    kHome = 11,
    kFormFeed = 12,
    kCarriageReturn = 13,
    kCursorRight = 28,
    kCursorLeft = 29,
    kCursorUp = 30,
    kCursorDown = 31,
};

// A terminal may claim any size; the model and the view each hold a cell per position and
// scan them all at every refresh, so a claimed size beyond this is cut down to it.
constexpr int kLargestSide = 512;

TerminalSize usable_size(std::optional<TerminalSize> size)
{
    if (!size || size->columns < 1 || size->rows < 2)
        return TerminalSize{};
    return {std::min(size->columns, kLargestSide), std::min(size->rows, kLargestSide)};
}

} // namespace

bool item_fits(std::size_t length, int column, int width)
{
    const long room = static_cast<long>(width) - column + 1;
    return length <= kLongestFittingItem && static_cast<long>(length) <= room;
}

DisplayModel::DisplayModel(std::optional<TerminalSize> size)
    : m_columns(usable_size(size).columns)
    , m_rows(usable_size(size).rows)
    , m_cells(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows))
{
}

const Cell& DisplayModel::cell(int row, int column) const
{
    assert(row >= 1 && row <= m_rows && column >= 1 && column <= m_columns);
    return m_cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column - 1)];
}

Cell& DisplayModel::cell_at(int row, int column)
{
    return const_cast<Cell&>(std::as_const(*this).cell(row, column));
}

std::string DisplayModel::row_text(int row) const
{
    std::string text;
    text.reserve(static_cast<std::size_t>(m_columns));
    for (int column = 1; column <= m_columns; ++column)
        text.push_back(static_cast<char>(cell(row, column).character));
    return text;
}

void DisplayModel::clear_display()
{
    clear_rows(1, m_rows);
    m_row = 1;
    m_column = 1;
}

void DisplayModel::print_item(std::string_view item, LineEnd line_end)
{
    if (!item_fits(item.size(), m_column, m_columns) && m_column != 1)
        this->line_end();
    for (const char byte : item)
        write_byte(static_cast<std::uint8_t>(byte));
    if (line_end == LineEnd::with)
        this->line_end();
}

void DisplayModel::write_byte(std::uint8_t byte)
{
    switch (byte) {
    case kBell:
        ++m_bells_rung;
        break;
    case kTab:
        tab();
        break;
    case kLineFeed:
    case kCarriageReturn:
        line_end();
        break;
    case kHome:
        m_row = 1;
        m_column = 1;
        break;
    case kFormFeed:
        clear_rows(1, window_rows());
        m_row = 1;
        m_column = 1;
        break;
    case kCursorRight:
        m_column = std::max(m_column, std::min(m_column + 1, m_columns));
        break;
    case kCursorLeft:
        m_column = std::max(std::min(m_column, m_columns + 1) - 1, 1);
        break;
    case kCursorUp:
        m_row = std::max(m_row - 1, 1);
        break;
    case kCursorDown:
        m_row = std::min(m_row + 1, window_rows());
        break;
    default:
        put_glyph(byte);
        break;
    }
}

void DisplayModel::put_glyph(std::uint8_t glyph)
{
    if (m_column > m_columns)
        line_end();
    cell_at(m_row, m_column) = Cell{glyph, m_attribute};
    ++m_column;
}

void DisplayModel::tab()
{
    do {
        put_glyph(' ');
    } while (m_column <= m_columns && (m_column - 1) % kTabWidth != 0);
}

void DisplayModel::line_end()
{
    m_column = 1;
    if (m_row < window_rows())
        ++m_row;
    else
        scroll_window();
}

void DisplayModel::clear_rows(int first_row, int last_row)
{
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = 1; column <= m_columns; ++column)
            cell_at(row, column) = Cell{' ', m_attribute};
    }
}

void DisplayModel::scroll_window()
{
    const auto row_length = static_cast<std::ptrdiff_t>(m_columns);
    const auto window_end = m_cells.begin() + row_length * window_rows();
    std::move(m_cells.begin() + row_length, window_end, m_cells.begin());
    clear_rows(window_rows(), window_rows());
}

} // namespace vrlx
