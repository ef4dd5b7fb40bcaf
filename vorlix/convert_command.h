// decrypt and encrypt: every input through the cipher with every pen, to standard output,
// to new files or in place.
#pragma once

namespace vrlx {

struct ConvertOptions;
struct VorlixPlatform;

// Everything that can be checked without the pens (inputs there, outputs free) is checked
// before the pens are asked for; the first failure ends the run.
void run_convert(const ConvertOptions& options, VorlixPlatform& platform);

} // namespace vrlx
