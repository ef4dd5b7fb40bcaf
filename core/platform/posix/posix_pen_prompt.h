// The controlling terminal (/dev/tty) with echo off while a list of secret lines is typed.
#pragma once

#include "core/platform/pen_prompt.h"

#include <memory>

namespace vrlx {

class PosixPenPrompt final : public PenPrompt {
public:
    PosixPenPrompt();
    ~PosixPenPrompt() override; // finishes a list left open
    PosixPenPrompt(const PosixPenPrompt&) = delete;
    PosixPenPrompt& operator=(const PosixPenPrompt&) = delete;

    PromptedLine read_hidden_line(std::string_view prompt) override;
    void finish_lines() override;
    void tell(std::string_view text) override;

private:
    struct List;
    std::unique_ptr<List> m_list; // from the first line asked for to finish_lines()
};

} // namespace vrlx
