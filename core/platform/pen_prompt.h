// Asking the person at the terminal for a secret line without showing what they type. The
// terminal is the controlling one, not standard input, so that data can still be piped in.
#pragma once

#include "core/platform/file_system.h"

#include <string>
#include <string_view>

namespace vrlx {

enum class PromptEnd { line, end_of_input, no_terminal, interrupted, failed };

struct PromptedLine {
    std::string text{}; // without its line end
    PromptEnd end = PromptEnd::line;
    FileError error = FileError::none; // for PromptEnd::failed
};

class PenPrompt {
public:
    virtual ~PenPrompt() = default;

    // Shows `prompt` on the terminal, reads one line with echo off and restores the terminal,
    // whatever happens, before returning.
    virtual PromptedLine read_hidden_line(std::string_view prompt) = 0;
    // Shows a line of guidance on the terminal.
    virtual void tell(std::string_view text) = 0;
};

} // namespace vrlx
