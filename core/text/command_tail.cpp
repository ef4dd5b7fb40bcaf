// The command tail.
#include "core/text/command_tail.h"

#include "core/text/text_ops.h"

#include <string_view>

namespace vrlx {

namespace {

// Joins the arguments, then cuts, trims and upper-cases them once, in the constructor.
std::string joined(std::span<const std::string> arguments)
{
    std::string text;
    for (const auto& argument : arguments) {
        if (&argument != &arguments.front())
            text.push_back(' ');
        text.append(argument);
    }
    return text;
}

} // namespace

CommandTail::CommandTail(std::span<const std::string> arguments)
{
    const std::string all = joined(arguments);
    const std::string_view text(all);
    // The length 2 keeps byte 0 in the search set; when neither byte occurs, npos makes substr
    // take everything.
    m_text = text_upper(text_trim_leading(text.substr(0, text.find_first_of(std::string_view("\r\0", 2)))));
}

} // namespace vrlx
