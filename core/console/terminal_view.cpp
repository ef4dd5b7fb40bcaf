// The refresh: compare the model with what was last shown, send the difference.
#include "core/console/terminal_view.h"

#include "core/console/cp437.h"
#include "core/platform/terminal.h"

#include <cstddef>

namespace vrlx {

namespace {

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr char kBell = '\a';

} // namespace

TerminalView::TerminalView(const DisplayModel& model, Terminal& terminal)
    : m_model(model)
    , m_terminal(terminal)
    , m_shown(static_cast<std::size_t>(model.columns()) * static_cast<std::size_t>(model.rows()))
    , m_bells_shown(model.bells_rung())
    , m_last_refresh(terminal.now())
{
}

void TerminalView::refresh_if_due()
{
    if (m_terminal.now() - m_last_refresh >= kRefreshInterval)
        refresh();
}

void TerminalView::refresh()
{
    m_sequence.clear();
    if (!m_screen_known) {
        m_sequence += kClearScreen;
        m_shown.assign(m_shown.size(), Cell{});
        m_shown_row = 1;
        m_shown_column = 1;
        m_screen_known = true;
    }
    for (int row = 1; row <= m_model.rows(); ++row)
        append_changed_cells(row);
    // Bells rung between two refreshes would only sound as one.
    if (m_model.bells_rung() != m_bells_shown) {
        m_sequence.push_back(kBell);
        m_bells_shown = m_model.bells_rung();
    }
    append_cursor();
    if (!m_sequence.empty())
        m_terminal.write_output(m_sequence);
    // Timed from the end, so that a slow terminal still gets a whole interval between refreshes.
    m_last_refresh = m_terminal.now();
}

void TerminalView::append_changed_cells(int row)
{
    const int columns = m_model.columns();
    const auto row_start = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns);
    int first = 0;
    int last = 0;
    for (int column = 1; column <= columns; ++column) {
        if (m_model.cell(row, column) != m_shown[row_start + static_cast<std::size_t>(column - 1)]) {
            first = first == 0 ? column : first;
            last = column;
        }
    }
    if (first == 0)
        return;
    move_to(row, first);
    for (int column = first; column <= last; ++column) {
        append_cell(row, column);
        m_shown[row_start + static_cast<std::size_t>(column - 1)] = m_model.cell(row, column);
    }
}

// A model cursor past the last column is shown by writing the last cell again: the terminal
// then waits to wrap just as the model does.
void TerminalView::append_cursor()
{
    const int row = m_model.cursor_row();
    const int column = m_model.cursor_column();
    if (row == m_shown_row && column == m_shown_column)
        return;
    if (column > m_model.columns()) {
        move_to(row, m_model.columns());
        append_cell(row, m_model.columns());
    } else {
        move_to(row, column);
    }
    m_shown_row = row;
    m_shown_column = column;
}

void TerminalView::move_to(int row, int column)
{
    if (row == m_shown_row && column == m_shown_column)
        return;
    m_sequence += "\x1b[";
    m_sequence += std::to_string(row);
    m_sequence.push_back(';');
    m_sequence += std::to_string(column);
    m_sequence.push_back('H');
    m_shown_row = row;
    m_shown_column = column;
}

void TerminalView::append_cell(int row, int column)
{
    m_sequence += cp437_picture(m_model.cell(row, column).character);
    m_shown_column = column + 1;
}

} // namespace vrlx
