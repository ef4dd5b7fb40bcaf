// The end of a run after an unhandled failure.
#include "core/program_end.h"

#include "core/block_file.h"
#include "core/console.h"
#include "core/failure_report.h"
#include "core/run_time_failure.h"

namespace vrlx {

int end_after_failure(Console& console, BlockFile& files, Terminal& terminal, Tool tool,
                      const RunTimeFailure& failure)
{
    console.flush();
    write_failure_report(terminal, tool, failure);
    files.close_all_quietly();
    prompt_for_key(terminal);
    return failure.number();
}

} // namespace vrlx
