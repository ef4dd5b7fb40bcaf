// As both tools' routines hand over to the rewrite after the pens are read.
#include "tests/legacy/legacy_run.h"

#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/platform/platform.h"
#include "legacy/legacy_rewrite.h"
#include "legacy/program_end.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_terminal.h"

namespace vrlx::testing {

LegacyRun run_legacy(FileSystem& file_system, const EngineCommand& command, Interruption& interruption)
{
    FakeTerminal terminal;
    Platform platform{{}, file_system, terminal, interruption};
    const PenList pens = pen_list(command);
    LegacyRun run;
    {
        Console console(terminal);
        BlockFile files(file_system);
        try {
            files.open_input(command.name, 1);
            const FoundFile found = files.found(1);
            files.close_all();
            const RunKind kind = run_kind(command.cipher);
            run.status = rewrite_legacy_file(console, files, platform, command.name, found, kind, pens, {},
                                             *make_stretch_transform(kind, pens), command.sizes);
        } catch (const RunTimeFailure& failure) {
            run.status = end_after_failure(console, files, terminal, "module TEST", failure);
        }
    }
    run.output = terminal.output;
    return run;
}

std::string normal_output(const EngineCommand& command, std::uint64_t length)
{
    return progress_line(command.name, length, static_cast<int>(command.pens.size()));
}

} // namespace vrlx::testing
