// Shows a DisplayModel on a real terminal with VT100 sequences: only the cells that changed
// since the last refresh, all in one write, and at most every kRefreshInterval while printing.
#pragma once

#include "core/console/display_model.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vrlx {

class Terminal;

// The terminal's own content is unknown at first, so the first refresh clears it; after that
// the view remembers what it put there and the screen is never cleared again, not even at the
// end, when the terminal's cursor is left where the model's cursor is so that the shell's
// prompt follows the last line. Colours are left at the terminal's defaults, which stand for
// the one attribute the tools print with.
class TerminalView {
public:
    static constexpr std::chrono::milliseconds kRefreshInterval{40};

    TerminalView(const DisplayModel& model, Terminal& terminal);

    // Refreshes when kRefreshInterval has passed since the last refresh; cheap otherwise.
    void refresh_if_due();
    // Brings the terminal up to date now.
    void refresh();

private:
    void append_changed_cells(int row);
    void append_cursor();
    void move_to(int row, int column);
    void append_cell(int row, int column);

    const DisplayModel& m_model;
    Terminal& m_terminal;
    std::vector<Cell> m_shown;
    bool m_screen_known = false;
    std::uint64_t m_bells_shown = 0;
    int m_shown_row = 0;
    int m_shown_column = 0;
    std::chrono::steady_clock::time_point m_last_refresh;
    std::string m_sequence;
};

} // namespace vrlx
