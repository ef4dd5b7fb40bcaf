// How a run ends: the exit statuses, and the one ending after an unhandled failure that both
// tools' single catch uses.
#pragma once

#include <string_view>

namespace vrlx {

class BlockFile;
class Console;
class RunTimeFailure;
class Terminal;

inline constexpr int kExitNormal = 0;
inline constexpr int kExitRefused = 2; // a command line the tool refused

// Brings the console up to date, prints the failure report, closes every file without
// reporting more, prompts for a key on a terminal, and gives the exit status: the failure
// number, so that a failed run never looks like a successful one.
int end_after_failure(Console& console, BlockFile& files, Terminal& terminal, std::string_view failure_place,
                      const RunTimeFailure& failure);

} // namespace vrlx
