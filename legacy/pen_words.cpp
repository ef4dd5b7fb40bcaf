// One blank is appended so that the last word, like every other, ends with one.
#include "legacy/pen_words.h"

namespace vrlx {

PenWords::PenWords(std::string_view rest) : m_working(text_join(rest, " "))
{
}

Text PenWords::next()
{
    m_working = text_trim_leading(m_working);
    const int blank = text_find(m_working, " ");
    Text word = text_left(m_working, blank);
    m_working = text_right(m_working, text_length(m_working) - blank);
    return word;
}

} // namespace vrlx
