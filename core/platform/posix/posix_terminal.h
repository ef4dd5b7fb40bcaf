// The host's terminal: standard input and output as file descriptors 0 and 1.
#pragma once

#include "core/platform/terminal.h"

#include <string>

namespace vrlx {

class PosixTerminal final : public Terminal {
public:
    PosixTerminal();
    ~PosixTerminal() override; // lets held output go
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    bool output_is_terminal() override;
    bool input_is_terminal() override;
    std::optional<TerminalSize> size() override;
    std::optional<FileIdentity> output_file() override;
    void divert_output_to_error() override;
    void release_output() override;
    void write_output(std::string_view bytes) override;
    void pause(std::chrono::milliseconds duration) override;
    void discard_pending_input() override;
    void read_key_without_echo() override;
    std::chrono::steady_clock::time_point now() override;

private:
    void write_through(std::string_view bytes);

    int m_output = 1; // standard output, or standard error once diverted
    bool m_output_broken = false;
    bool m_holding = false;
    std::string m_held;
};

} // namespace vrlx
