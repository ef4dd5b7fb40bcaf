// As both tools' routines hand over to the engine after the pens are read.
#include "tests/engine/engine_run.h"

#include "binary_tool/byte_cipher.h"
#include "binary_tool/byte_stretch.h"
#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/keys/key_stream.h"
#include "core/platform/platform.h"
#include "core/tool/pen_list.h"
#include "core/tool/program_end.h"
#include "engine/file_rewrite.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_terminal.h"
#include "text_tool/text_stretch.h"
#include "text_tool/text_transform.h"

namespace vrlx::testing {

namespace {

PenList pen_list(const EngineCommand& command)
{
    PenList pens;
    for (const float pen : command.pens)
        pens.add(pen);
    return pens;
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
            if (command.cipher == Cipher::binary) {
                ByteStretchTransform transform(pens);
                run.status = rewrite_file(console, files, platform, command.name, found, {"VRLX", ""}, pens, {},
                                          transform, command.sizes);
            } else {
                const TextMode mode = text_mode(command.cipher);
                TextStretchTransform transform(mode, pens);
                run.status =
                    rewrite_file(console, files, platform, command.name, found,
                                 {"VRLXT", mode == TextMode::encrypt ? "E" : "D"}, pens, {}, transform, command.sizes);
            }
        } catch (const RunTimeFailure& failure) {
            run.status = end_after_failure(console, files, terminal, "module TEST", failure);
        }
    }
    run.output = terminal.output;
    return run;
}

Bytes passes_one_by_one(const EngineCommand& command, Bytes bytes)
{
    for (const float pen : command.pens) {
        KeyStream stream;
        stream.seed_from_pen(pen);
        if (command.cipher == Cipher::binary) {
            ByteCipher cipher;
            cipher.transform(bytes, stream);
        } else {
            TextTransform transform(text_mode(command.cipher));
            transform.transform(bytes, stream);
        }
    }
    return bytes;
}

std::string normal_output(const EngineCommand& command, std::uint64_t length)
{
    return progress_line(command.name, length, static_cast<int>(command.pens.size()));
}

} // namespace vrlx::testing
