// A tool whose cipher does nothing, for the benchmark script: the same run as VRLX's from the
// binary open on (journal, sweep, glyphs, synchronisation), so that a run of it against a
// plain copy shows what the engine itself costs.
//
//   null_sweep ZONE_BYTES STRETCH_BYTES FILE PEN...
#include "ciphers/stretch_transform.h"
#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/platform.h"
#include "core/platform/posix/posix_file_system.h"
#include "core/platform/posix/posix_process.h"
#include "core/platform/posix/posix_terminal.h"
#include "legacy/legacy_rewrite.h"
#include "legacy/program_end.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class NullTransform final : public vrlx::StretchTransform {
public:
    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override
    {
        return key_index + bytes.size();
    }
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override { return bytes.size(); }
    bool key_per_byte() const override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: null_sweep ZONE_BYTES STRETCH_BYTES FILE PEN...\n", stderr);
        return 2;
    }
    vrlx::PosixProcess process;
    vrlx::PosixFileSystem file_system;
    vrlx::PosixTerminal terminal;
    vrlx::Platform platform{{}, file_system, terminal, process.termination()};
    vrlx::PenList pens;
    for (int index = 4; index < argc && pens.count() < vrlx::PenList::kCapacity; ++index)
        pens.add(std::strtof(argv[index], nullptr));
    const vrlx::SweepSizes sizes{.zone = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10)),
                                 .stretch = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10)),
                                 .threaded = true};
    const std::string name = std::string(argv[3]) + " ";

    vrlx::Console console(terminal);
    vrlx::BlockFile files(file_system);
    NullTransform transform;
    try {
        files.open_input(name, 1);
        const vrlx::FoundFile found = files.found(1);
        files.close_all();
        return vrlx::rewrite_legacy_file(console, files, platform, name, found, vrlx::RunKind{}, pens, {}, transform,
                                         sizes);
    } catch (const vrlx::RunTimeFailure& failure) {
        return vrlx::end_after_failure(console, files, terminal, "module BENCH", failure);
    }
}
