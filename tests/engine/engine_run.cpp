// As both tools' routines hand over to the engine after the pens are read.
#include "tests/engine/engine_run.h"

#include "ciphers/run_kind.h"
#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/platform.h"
#include "legacy/legacy_rewrite.h"
#include "legacy/program_end.h"
#include "tests/support/cipher_reference.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_terminal.h"

namespace vrlx::testing {

namespace {

PenList pen_list(const EngineCommand& command)
{
    PenList pens;
    for (const float pen : command.pens)
        pens.add(pen);
    return pens;
}

RunKind run_kind(Cipher cipher)
{
    switch (cipher) {
    case Cipher::binary:
        return {CipherFormat::binary};
    case Cipher::text_encrypt:
        return {CipherFormat::text, Direction::encrypt};
    case Cipher::text_decrypt:
        break;
    }
    return {CipherFormat::text, Direction::decrypt};
}

TextMode text_mode(Cipher cipher)
{
    return cipher == Cipher::text_decrypt ? TextMode::decrypt : TextMode::encrypt;
}

} // namespace

EngineRun run_engine(FileSystem& file_system, const EngineCommand& command, Interruption& interruption)
{
    FakeTerminal terminal;
    Platform platform{{}, file_system, terminal, interruption};
    const PenList pens = pen_list(command);
    EngineRun run;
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

Bytes passes_one_by_one(const EngineCommand& command, Bytes bytes)
{
    if (command.cipher == Cipher::binary)
        reference_byte_passes(bytes, command.pens);
    else
        reference_text_passes(bytes, command.pens, text_mode(command.cipher));
    return bytes;
}

std::string normal_output(const EngineCommand& command, std::uint64_t length)
{
    return progress_line(command.name, length, static_cast<int>(command.pens.size()));
}

} // namespace vrlx::testing
