// Whether bytes are text that a terminal shows as it is: printable ASCII, tab, line feed,
// carriage return, form feed and backspace, and well-formed UTF-8. Anything else (an escape
// byte, other control codes, stray high bytes) could garble or reprogram the terminal.
#pragma once

#include <cstdint>
#include <span>

namespace vrlx {

class TerminalTextCheck {
public:
    // Checks the next piece of a stream; a UTF-8 sequence may run on into the next piece.
    bool accepts(std::span<const std::uint8_t> bytes);
    // At the end of the stream: no sequence is left half way.
    bool complete() const { return m_continuations_due == 0; }

private:
    bool accepts_byte(std::uint8_t byte);

    int m_continuations_due = 0;
    std::uint8_t m_lowest_next = 0x80;
    std::uint8_t m_highest_next = 0xBF;
};

} // namespace vrlx
