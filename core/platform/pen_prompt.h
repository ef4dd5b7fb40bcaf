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

    // Shows `prompt` on the terminal and reads one line with echo off. The first line of a
    // list turns echo off and drops what was typed before the prompt appeared; the terminal
    // then stays so until finish_lines(), so lines typed or pasted ahead are all read.
    virtual PromptedLine read_hidden_line(std::string_view prompt) = 0;
    // Ends the list, however it ends: the terminal's settings come back, and what was typed
    // past the last line read (a second Enter after the one pen) is dropped rather than left
    // for the shell. Does nothing when no line was asked for.
    virtual void finish_lines() = 0;
    // Shows a line of guidance on the terminal.
    virtual void tell(std::string_view text) = 0;
};

} // namespace vrlx
