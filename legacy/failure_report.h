// What an unhandled failure prints on standard output, and the key prompt that follows it
// on a terminal.
#pragma once

#include "core/failures/call_site.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace vrlx {

class RunTimeFailure;
class Terminal;

// Long enough to see the report before a stray key ends the run, short enough not to annoy.
inline constexpr std::chrono::milliseconds kPromptPause{500};

// The two numbers after " at address ": one from the base name of the calling file (not its
// path, so builds in different directories agree), one from its line.
struct FailureAddress {
    std::uint16_t file;
    std::uint16_t line;
};
FailureAddress failure_address(const CallSite& site) noexcept;

// Bytes as they go out, line ends 13 10, through write_output and not through the Console.
// `place` is the tool's own words between " in " and " at address " (its module name).
void write_failure_report(Terminal& terminal, std::string_view place, const RunTimeFailure& failure);

// Only when standard input and output are both terminals.
void prompt_for_key(Terminal& terminal);

} // namespace vrlx
