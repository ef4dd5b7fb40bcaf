// The text tool's main routine, over whatever platform it is handed.
#pragma once

#include "engine/pass_engine.h"

namespace vrlx {

struct Platform;

// Returns the exit status: 0 after every pass, 2 for a refused command line, the caught
// failure's number when the file check fails, else the number of the failure that ended
// the run. Tests choose small sweep sizes, so that a small file has several zones.
int run_text_tool(Platform& platform, SweepSizes sizes = {});

} // namespace vrlx
