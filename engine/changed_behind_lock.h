// The failure of a run whose file someone else wrote, cut or grew while the run held its lock.
#pragma once

#include "core/failures/call_site.h"
#include "core/failures/run_time_failure.h"

namespace vrlx {

// 70 ("Permission denied"), as for a file put in the checked one's place: what the run would
// write is no longer what it read and recorded. `site` names the check that found it.
[[noreturn]] inline void fail_changed_behind_lock(CallSite site = CallSite::current())
{
    throw RunTimeFailure(kFailurePermissionDenied, site);
}

} // namespace vrlx
