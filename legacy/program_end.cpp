// The end of a run after an unhandled failure.
#include "legacy/program_end.h"

#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "legacy/failure_report.h"

namespace vrlx {

int end_after_failure(Console& console, BlockFile& files, Terminal& terminal, std::string_view failure_place,
                      const RunTimeFailure& failure)
{
    console.flush();
    write_failure_report(terminal, failure_place, failure);
    files.close_all_quietly();
    prompt_for_key(terminal);
    return failure.number();
}

} // namespace vrlx
