// The display's rules: fit, wrap, scroll, tab stops and the control bytes.
#include "core/console/display_model.h"

#include "core/console/fit_rule.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace vrlx {

namespace {

constexpr int kTabWidth = 8;

// The bytes that act instead of showing their glyph.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;

constexpr bool acts(std::uint8_t byte)
{
    switch (byte) {
    case kBell:
    case kTab:
    case kLineFeed:
    case kHome:
    case kFormFeed:
    case kCarriageReturn:
    case kCursorRight:
    case kCursorLeft:
    case kCursorUp:
    case kCursorDown:
        return true;
    default:
        return false;
    }
}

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

void DisplayModel::print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second)
{
    const std::array<std::uint8_t, 2> pair{first, second};
    if (acts(first) || acts(second)) {
        for (std::uint64_t index = 0; index < count; ++index) {
            const char byte = static_cast<char>(pair[index % 2]);
            print_item(std::string_view(&byte, 1), LineEnd::without);
        }
        return;
    }
    // A one-byte item fits unless the cursor is past the last column, and then the glyph wraps
    // to the next row just as the fit rule's line end would take it there.
    for (std::uint64_t index = skip_scrolled_away(count); index < count; ++index)
        put_glyph(pair[index % 2]);
}

// Glyphs that do not act fill the rest of the cursor's row and then one row after another,
// each begun by a line end. When more rows follow than the window holds, the window ends up
// showing the last window_rows() of them only: the last one scrolled in blank and the others
// written whole. So the glyphs before those rows are skipped, and the cursor is put where
// they would have left it: at the end of a row, as far down as the line ends would take it.
// Returns the number of glyphs skipped.
std::uint64_t DisplayModel::skip_scrolled_away(std::uint64_t count)
{
    const auto width = static_cast<std::uint64_t>(m_columns);
    const auto window = static_cast<std::uint64_t>(window_rows());
    const std::uint64_t room = m_column <= m_columns ? width - static_cast<std::uint64_t>(m_column) + 1 : 0;
    if (count <= room)
        return 0;
    const std::uint64_t later_rows = (count - room - 1) / width + 1;
    if (later_rows <= window)
        return 0;
    const std::uint64_t hidden_rows = later_rows - window;
    const std::uint64_t rows_below = window - static_cast<std::uint64_t>(m_row);
    m_row = hidden_rows >= rows_below ? window_rows() : m_row + static_cast<int>(hidden_rows);
    m_column = m_columns + 1;
    return room + hidden_rows * width;
}

void DisplayModel::write_byte(std::uint8_t byte)
{
    if (!acts(byte)) {
        put_glyph(byte);
        return;
    }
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
        assert(!"every byte that acts has its case");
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
