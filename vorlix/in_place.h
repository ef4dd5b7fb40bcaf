// The one door from vorlix into the engine's rewrite: a host file rewritten in place with
// every pen, as the legacy tools do, with their journal beside the file.
#pragma once

#include "ciphers/run_kind.h"
#include "core/keys/pen_list.h"
#include "core/platform/file_identity.h"
#include "engine/pass_engine.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vrlx {

class FileSystem;
class Interruption;
class ProgressBar;
class StandardStreams;

// Takes the next piece of a rewritten file; returns whether it wants the one after.
using RewrittenReader = std::function<bool(std::span<const std::uint8_t>)>;

// The file a check found at `path`, by its identity, so that the rewrite after the pens are
// read reaches that file or none. Raises VorlixFailure when it cannot be opened for
// rewriting, or another run is rewriting it.
FoundFile check_rewritable(FileSystem& file_system, const std::string& path);

// Finishes the run that a journal beside the file records, when it is this command's (the
// same format, way and pens, in any order), or starts one. Raises VorlixFailure when the file
// cannot be opened, read or written, is no longer the file `file` found, when the journal is
// another run's or does not fit the file, and, with the journal kept, when `termination`
// stopped the run; the progress bar counts the bytes of the sweep, which does every pass.
// Feeds `read_back` the file as rewritten from its start, a piece at a time while it asks for
// more, before the rewrite lets go of the file, so that nothing after it opens the file again;
// true when that reading went through. Once the file is done, nothing is a failure of the
// run: what fails after (removing the journal, reading it back) is told on `streams`, as is
// a run that goes without a journal. Tests choose small sweep sizes, so that a small file has
// several zones.
bool rewrite_in_place(FileSystem& file_system, const FoundFile& file, const std::string& path, const PenList& pens,
                      RunKind kind, ProgressBar& progress, StandardStreams& streams, Interruption& termination,
                      const RewrittenReader& read_back = {}, SweepSizes sizes = {});

} // namespace vrlx
