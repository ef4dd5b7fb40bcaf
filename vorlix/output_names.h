// The name of each result in --output-dir: encrypting adds the suffix, decrypting takes it
// off, so that a file and its result never share a name and a round trip gives the name
// back.
#pragma once

#include "ciphers/run_kind.h"

#include <optional>
#include <string>

namespace vrlx {

// .vrx for the binary format, .vrt for the text format.
std::string default_suffix(CipherFormat format);

// The result's name for an input's file name (no directory). Decrypting takes the suffix
// off whatever the case of its letters, since the legacy tools wrote names in capitals;
// an empty suffix keeps the name. Raises VorlixFailure for a name that does not end in
// the suffix, or is the suffix alone.
std::string output_name(const std::string& input_name, Direction direction, const std::string& suffix);

} // namespace vrlx
