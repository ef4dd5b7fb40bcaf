// The test terminal's interpreter.
#include "tests/support/vt100_screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

namespace vrlx::testing {

namespace {

// Interprets terminal output into a grid of cells, each holding one UTF-8 character, and fails the
// test on anything it does not expect. apply splits the bytes into escape sequences, bells and
// characters; sequences move the cursor or clear the grid, and put stores a character and
// advances. Both share the cursor and the pending wrap. This helper gives a character's length
// from its first byte, taken to be a valid lead: 0xC3 gives 2, 0xE2 gives 3.
std::size_t utf8_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    return lead >= 0xE0 ? 3 : 2;
}

} // namespace

Vt100Screen::Vt100Screen(int columns, int rows)
    : m_columns(columns)
    , m_rows(rows)
    , m_cells(static_cast<std::size_t>(columns * rows), " ")
{
}

void Vt100Screen::apply(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1B) {
            // A sequence must arrive whole in one call, as no partial state is kept between calls.
            ASSERT_LT(at + 1, bytes.size());
            ASSERT_EQ(bytes[at + 1], '[') << "only CSI sequences are expected";
            std::size_t end = at + 2;
            while (end < bytes.size() && (bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9')))
                ++end;
            ASSERT_LT(end, bytes.size());
            // For ESC [2;5H the parameters are "2;5" and the command is H.
            apply_sequence(bytes.substr(at + 2, end - at - 2), bytes[end]);
            at = end + 1;
        } else if (byte == '\a') {
            ++m_bells;
            ++at;
        } else {
            // Line feed and carriage return fail here too: the cursor is expected to move by
            // sequences alone.
            ASSERT_GE(byte, 0x20) << "a control byte reached the terminal: " << int{byte};
            const std::size_t length = utf8_length(byte);
            put(std::string(bytes.substr(at, length)));
            at += length;
        }
    }
}

void Vt100Screen::apply_sequence(std::string_view parameters, char command)
{
    // Any sequence cancels a pending wrap, so a full line followed by a cursor move does not go on
    // to the next row.
    m_wrap_pending = false;
    if (command == 'H') {
        const std::size_t separator = parameters.find(';');
        // A missing parameter counts as 1, so ESC [H goes to the top left corner.
        m_row = parameters.empty() ? 1 : std::stoi(std::string(parameters.substr(0, separator)));
        m_column = separator == std::string_view::npos ? 1 : std::stoi(std::string(parameters.substr(separator + 1)));
        EXPECT_TRUE(m_row >= 1 && m_row <= m_rows && m_column >= 1 && m_column <= m_columns)
            << "cursor sent off the screen: " << m_row << ";" << m_column;
    } else if (command == 'J' && parameters == "2") {
        // Only the cells are cleared; the cursor stays where it was.
        m_cells.assign(m_cells.size(), " ");
    } else {
        ADD_FAILURE() << "unexpected sequence ESC [" << parameters << command;
    }
}

// A character in the last column leaves the cursor there, and only the next one wraps. With 80
// columns the 80th character can thus fill the bottom right corner, while an 81st would scroll and
// fails the test.
void Vt100Screen::put(std::string character)
{
    if (m_wrap_pending) {
        m_wrap_pending = false;
        m_column = 1;
        ASSERT_LT(m_row, m_rows) << "the terminal would scroll";
        ++m_row;
    }
    // Positions count from 1 and cells from 0: row 2, column 3 of 80 columns is cell 82.
    m_cells[static_cast<std::size_t>((m_row - 1) * m_columns + m_column - 1)] = std::move(character);
    if (m_column == m_columns)
        m_wrap_pending = true;
    else
        ++m_column;
}

std::string Vt100Screen::line(int row) const
{
    std::string text;
    for (int column = 1; column <= m_columns; ++column)
        text += m_cells[static_cast<std::size_t>((row - 1) * m_columns + column - 1)];
    // A row of blanks gives npos, which wraps to length 0 and so an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> Vt100Screen::lines() const
{
    std::vector<std::string> all;
    for (int row = 1; row <= m_rows; ++row)
        all.push_back(line(row));
    return all;
}

} // namespace vrlx::testing
