// What an unhandled failure prints on standard output, and the key prompt that follows it
// on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <source_location>

namespace vrlx {

class RunTimeFailure;
class Terminal;

enum class Tool { binary, text };

// Long enough to see the report before a stray key ends the run, short enough not to annoy.
inline constexpr std::chrono::milliseconds kPromptPause{500};

// The two numbers after " at address ": one from the base name of the calling file (not its
// path, so builds in different directories agree), one from its line.
struct FailureAddress {
    std::uint16_t file;
    std::uint16_t line;
};
FailureAddress failure_address(const std::source_location& site) noexcept;

// Bytes as they go out, line ends 13 10, through write_output and not through the Console.
void write_failure_report(Terminal& terminal, Tool tool, const RunTimeFailure& failure);

// Only when standard input and output are both terminals.
void prompt_for_key(Terminal& terminal);

} // namespace vrlx
