// Pens masked word by word; a word is a run of bytes other than the blank.
#include "text_tool/command_echo.h"

namespace vrlx {

std::string mask_pens(std::string_view command_tail)
{
    std::string echo(command_tail);
    int words_started = 0;
    bool in_word = false;
    for (char& byte : echo) {
        if (byte == ' ') {
            in_word = false;
            continue;
        }
        if (!in_word) {
            in_word = true;
            ++words_started;
        }
        if (words_started >= 3)
            byte = '*';
    }
    return echo;
}

} // namespace vrlx
