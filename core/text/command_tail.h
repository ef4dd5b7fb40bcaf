// The text typed after the program name, as the tools receive it: cut at the first carriage
// return or byte 0, leading blanks removed, a to z upper-cased, trailing blanks kept.
#pragma once

#include <span>
#include <string>

namespace vrlx {

class CommandTail {
public:
    // `arguments` are those after the program name; the host has already split them at
    // blanks, so they are joined again with one blank each.
    explicit CommandTail(std::span<const std::string> arguments);

    // The same text on every request.
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace vrlx
