// A terminal that drops what is written to it and keeps only counts, on the real clock: for
// benchmarks and long runs where a recording would cost more than what it records.
#pragma once

#include "core/platform/terminal.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vrlx::testing {

enum class StandardOutput { terminal, redirected };

class DiscardingTerminal final : public Terminal {
public:
    explicit DiscardingTerminal(StandardOutput output) : m_output(output) {}

    bool output_is_terminal() override { return m_output == StandardOutput::terminal; }
    bool input_is_terminal() override { return false; }
    std::optional<TerminalSize> size() override { return TerminalSize{}; }
    std::optional<FileIdentity> output_file() override { return std::nullopt; }
    void divert_output_to_error() override {}
    void write_output(std::string_view bytes) override
    {
        m_bytes_written += bytes.size();
        ++m_writes;
    }
    void pause(std::chrono::milliseconds) override {}
    void discard_pending_input() override {}
    void read_key_without_echo() override {}
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

    std::uint64_t bytes_written() const { return m_bytes_written; }
    std::uint64_t writes() const { return m_writes; }

private:
    StandardOutput m_output;
    std::uint64_t m_bytes_written = 0;
    std::uint64_t m_writes = 0;
};

} // namespace vrlx::testing
