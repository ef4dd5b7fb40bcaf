// The host's terminal: standard input and output as file descriptors 0 and 1.
#pragma once

#include "core/platform/terminal.h"

namespace vrlx {

class PosixTerminal final : public Terminal {
public:
    bool output_is_terminal() override;
    bool input_is_terminal() override;
    std::optional<TerminalSize> size() override;
    std::optional<FileIdentity> output_file() override;
    void divert_output_to_error() override;
    void write_output(std::string_view bytes) override;
    void pause(std::chrono::milliseconds duration) override;
    void discard_pending_input() override;
    void read_key_without_echo() override;
    std::chrono::steady_clock::time_point now() override;

private:
    int m_output = 1; // standard output, or standard error once diverted
    bool m_output_broken = false;
};

} // namespace vrlx
