// As both tools' routines hand over to the engine after the pens are read.
#include "tests/engine/engine_run.h"

#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "tests/support/cipher_reference.h"

namespace vrlx::testing {

namespace {

// Only meaningful for the two text ciphers: binary would come out as encrypt, so passes_one_by_one
// asks only after ruling binary out.
TextMode text_mode(Cipher cipher)
{
    return cipher == Cipher::text_decrypt ? TextMode::decrypt : TextMode::encrypt;
}

} // namespace

// Keeps the order of the command's pens, the same order in which passes_one_by_one hands them to
// the reference passes.
PenList pen_list(const EngineCommand& command)
{
    PenList pens;
    for (const float pen : command.pens)
        pens.add(pen);
    return pens;
}

// Binary has no direction, so its kind carries the format alone. Text decryption leaves the switch
// for the last return, which gives every path a value without a default case.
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

void RecordingObserver::refused(const JournalRefusal& refusal)
{
    events.emplace_back("refused");
    this->refusal = refusal;
}

void RecordingObserver::started(std::uint64_t length)
{
    events.push_back("started " + std::to_string(length));
}

void RecordingObserver::bytes_done(std::uint64_t done)
{
    events.push_back("done " + std::to_string(done));
}

void RecordingObserver::stopped()
{
    events.emplace_back("stopped");
}

void RecordingObserver::finished()
{
    events.emplace_back("finished");
}

void RecordingObserver::unjournalled()
{
    events.emplace_back("unjournalled");
}

void RecordingObserver::failed_after_end(const RunTimeFailure& failure)
{
    events.push_back("failed after end " + std::to_string(failure.number()));
}

bool EngineRun::refused_with(JournalFinding finding) const
{
    return observer.refusal && observer.refusal->finding == finding && failure == observer.refusal->failure &&
           observer.events == std::vector<std::string>{"refused"};
}

EngineRun run_engine(FileSystem& file_system, const EngineCommand& command, Interruption& interruption)
{
    const PenList pens = pen_list(command);
    EngineRun run;
    try {
        BlockFile files(file_system);
        files.open_input(command.name, 1);
        const FoundFile found = files.found(1);
        files.close_all();
        const RunKind kind = run_kind(command.cipher);
        DataFile data(file_system, found);
        run.end = rewrite_file(file_system, data, kind, pens, *make_stretch_transform(kind, pens), interruption,
                               run.observer, command.sizes);
    } catch (const RunTimeFailure& failure) {
        run.failure = failure.number();
    }
    return run;
}

// Works on its own copy of the bytes, so a caller can keep the original to put on the disk and
// compare the result with the returned copy.
Bytes passes_one_by_one(const EngineCommand& command, Bytes bytes)
{
    if (command.cipher == Cipher::binary)
        reference_byte_passes(bytes, command.pens);
    else
        reference_text_passes(bytes, command.pens, text_mode(command.cipher));
    return bytes;
}

} // namespace vrlx::testing
