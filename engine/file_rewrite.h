// The common last stretch of both tools: the file the existence check found opened again for
// binary access, the journal of an earlier
// run if one is there, the notice block, the busy line, every pass, close, and the end of the
// progress line.
#pragma once

#include "engine/pass_engine.h"

#include <span>
#include <string_view>

namespace vrlx {

class BlockFile;
struct FoundFile;
class Journal;
class Console;
class PenList;
class StretchTransform;
struct Platform;

// Which tool and mode a run is: a run of one never finishes the journal of another.
struct RunKind {
    std::string_view tool; // "VRLX", "VRLXT"
    std::string_view mode; // "" for VRLX, "E" or "D" for VRLXT
};

// 128 + 15, as a shell reports a run that SIGTERM ended: the run stopped at the request, and
// the same command line finishes it.
inline constexpr int kExitInterrupted = 143;

// Rewrites `file`, which an existence check found under `file_name`, and no other. Gives the
// exit status of a run that was not refused: kExitNormal, or kExitInterrupted. A platform
// that gives sweep sizes of its own (tests) has them used.
// The engine's sizes, or those the platform gives instead.
SweepSizes sweep_sizes(const Platform& platform);

// The end of a run with a journal, whatever its front end.
void end_journalled_run(BlockFile& files, int number, Journal& journal);

int rewrite_file(Console& console, BlockFile& files, Platform& platform, std::string_view file_name,
                 const FoundFile& file, RunKind kind, const PenList& pens,
                 std::span<const std::string_view> notice_block, StretchTransform& transform, SweepSizes sizes = {});

} // namespace vrlx
