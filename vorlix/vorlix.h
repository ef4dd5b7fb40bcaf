// The vorlix program as one routine over its platform, so that the whole of it runs in a
// unit test: parse the command line, run the command, report a failure. Returns the exit
// status: 0 done, 1 a failure, 2 a usage error.
#pragma once

namespace vrlx {

struct VorlixPlatform;

int run_vorlix(VorlixPlatform& platform);

} // namespace vrlx
