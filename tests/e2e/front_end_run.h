// A rewrite in place by each front end over a file system of the test's choosing: VRLX and
// VRLXT from their whole command line, vorlix --in-place from its check of the file on (its
// pens read already). Zones and stretches are small enough that a small file has several.
#pragma once

#include "ciphers/run_kind.h"
#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "engine/pass_engine.h"

#include <span>
#include <string>
#include <vector>

namespace vrlx::testing {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kDataPath = "/DATA.BIN";
inline const std::string kJournalPath = "/.DATA.BIN.vrlx-journal";

struct RewriteCommand {
    RunKind kind;
    std::vector<float> pens; // as typed
    SweepSizes sizes;
};

struct FrontEndRun {
    int status = -1;
    std::string output; // the legacy screen redirected, or vorlix's message
};

struct FrontEnd {
    const char* name;
    FrontEndRun (*run)(FileSystem& file_system, const RewriteCommand& command, Interruption& interruption);
    // The run said it ended: the legacy end glyphs shown, or vorlix's status 0.
    bool (*ended)(const FrontEndRun& run);
    // A failure report in the front end's own form.
    bool (*reported)(const FrontEndRun& run);
    // The exit status a failure of `number` ends the run with.
    int (*status_for_failure)(int number);
};

// The legacy tool of the command's format, then vorlix.
std::vector<FrontEnd> front_ends_for(CipherFormat format);

// Every pass, one after another over the whole of `bytes`, with the reference ciphers and
// the pens as the run's format takes them.
Bytes passes_one_by_one(const RewriteCommand& command, Bytes bytes);

} // namespace vrlx::testing
