// Well-formed UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing
// past U+10FFFF; the first continuation byte carries the narrower ranges that ensure it.
#include "vorlix/terminal_text_check.h"

#include <algorithm>

namespace vrlx {

namespace {

bool is_plain(std::uint8_t byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' ||
           byte == '\b';
}

} // namespace

bool TerminalTextCheck::accepts(std::span<const std::uint8_t> bytes)
{
    return std::ranges::all_of(bytes, [this](std::uint8_t byte) { return accepts_byte(byte); });
}

bool TerminalTextCheck::accepts_byte(std::uint8_t byte)
{
    if (m_continuations_due > 0) {
        if (byte < m_lowest_next || byte > m_highest_next)
            return false;
        --m_continuations_due;
        m_lowest_next = 0x80;
        m_highest_next = 0xBF;
        return true;
    }
    if (is_plain(byte))
        return true;
    if (byte >= 0xC2 && byte <= 0xDF) {
        m_continuations_due = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        m_continuations_due = 2;
        if (byte == 0xE0)
            m_lowest_next = 0xA0;
        if (byte == 0xED)
            m_highest_next = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        m_continuations_due = 3;
        if (byte == 0xF0)
            m_lowest_next = 0x90;
        if (byte == 0xF4)
            m_highest_next = 0x8F;
    } else {
        return false;
    }
    return true;
}

} // namespace vrlx
