// The one door from vorlix into the pass engine: rewrite a host file in place with every
// pen, as the legacy tools do, with their journal beside the file. Kept to this one function
// so that the engine behind it can change without the rest of vorlix noticing.
#pragma once

#include "ciphers/run_kind.h"
#include "core/tool/pen_list.h"

#include <string>

namespace vrlx {

class FileSystem;
class Interruption;
class ProgressBar;

// Finishes the run that a journal beside the file records, when it is this command's (the
// same format, way and pens, in any order), or starts one. Raises VorlixFailure when the file
// cannot be opened, read or written, when the journal is another run's or does not fit the
// file, and, with the journal kept, when `termination` stopped the run; the progress bar
// counts the bytes of every pass.
void rewrite_in_place(FileSystem& file_system, const std::string& path, const PenList& pens, CipherFormat format,
                      Direction direction, ProgressBar& progress, Interruption& termination);

} // namespace vrlx
