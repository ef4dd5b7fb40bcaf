// The controlling terminal (/dev/tty) with echo off while a secret line is typed.
#pragma once

#include "core/platform/pen_prompt.h"

namespace vrlx {

class PosixPenPrompt final : public PenPrompt {
public:
    PromptedLine read_hidden_line(std::string_view prompt) override;
    void tell(std::string_view text) override;
};

} // namespace vrlx
