// The one door from vorlix into the pass engine: rewrite a host file in place with every
// pen, as the legacy tools do. Kept to this one function so that the engine behind it can
// change without the rest of vorlix noticing.
#pragma once

#include "core/tool/pen_list.h"
#include "vorlix/cipher_choice.h"

#include <string>

namespace vrlx {

class FileSystem;
class ProgressBar;

// Raises VorlixFailure when the file cannot be opened, read or written; the progress bar
// counts the bytes of every pass.
void rewrite_in_place(FileSystem& file_system, const std::string& path, const PenList& pens, CipherFormat format,
                      Direction direction, ProgressBar& progress);

} // namespace vrlx
