// A tiny terminal for tests: applies the few VT100 sequences the terminal view sends (cursor
// position, clear screen, bell) and UTF-8 text with deferred wrap, and shows the result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrlx::testing {

class Vt100Screen {
public:
    Vt100Screen(int columns, int rows);

    // Fails the current test on a sequence it does not know.
    void apply(std::string_view bytes);

    // One UTF-8 character per cell, trailing blanks removed.
    std::string line(int row) const;
    std::vector<std::string> lines() const;
    int cursor_row() const { return m_row; }
    int cursor_column() const { return m_column; }
    bool wrap_pending() const { return m_wrap_pending; }
    int bells() const { return m_bells; }

private:
    void apply_sequence(std::string_view parameters, char command);
    void put(std::string character);

    int m_columns;
    int m_rows;
    std::vector<std::string> m_cells;
    int m_row = 1;
    int m_column = 1;
    bool m_wrap_pending = false;
    int m_bells = 0;
};

} // namespace vrlx::testing
