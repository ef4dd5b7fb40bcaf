// An in-memory terminal: records every byte written and every key read, with a clock that
// moves only when the test moves it.
#pragma once

#include "core/platform/terminal.h"

#include <chrono>
#include <optional>
#include <string>

namespace vrlx::testing {

class FakeTerminal : public Terminal {
public:
    bool output_terminal = false;
    bool input_terminal = false;
    std::optional<TerminalSize> terminal_size;
    std::optional<FileIdentity> output_file_identity;
    std::string output; // every byte written, in order
    bool diverted = false;
    std::string error_output; // every byte written after the output was diverted
    int keys_read = 0;
    int input_discards = 0;
    std::chrono::milliseconds paused{0};
    std::chrono::steady_clock::time_point clock{};
    // Once set, writes are dropped, as after a closed pipe.
    bool output_broken = false;

    bool output_is_terminal() override { return output_terminal; }
    bool input_is_terminal() override { return input_terminal; }
    std::optional<TerminalSize> size() override { return terminal_size; }
    std::optional<FileIdentity> output_file() override { return output_file_identity; }
    void divert_output_to_error() override { diverted = true; }
    void write_output(std::string_view bytes) override;
    void pause(std::chrono::milliseconds duration) override { paused += duration; }
    void discard_pending_input() override { ++input_discards; }
    void read_key_without_echo() override { ++keys_read; }
    std::chrono::steady_clock::time_point now() override { return clock; }

    void advance_clock(std::chrono::milliseconds by) { clock += by; }
};

} // namespace vrlx::testing
