// Sweeps of a real 64 MiB file through the engine, with each tool's transform and with one
// that does nothing, with and without the journal, the progress glyphs going to a terminal
// that discards them.
#include "ciphers/byte_stretch.h"
#include "ciphers/stretch_transform.h"
#include "ciphers/text_stretch.h"
#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/platform.h"
#include "core/platform/posix/posix_file_system.h"
#include "engine/pass_engine.h"
#include "legacy/legacy_rewrite.h"
#include "tests/support/discarding_terminal.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vrlx {
namespace {

class NoProgress final : public SweepProgress {
public:
    void bytes_done(std::uint64_t) override {}
};

class NullTransform final : public StretchTransform {
public:
    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override
    {
        return key_index + bytes.size();
    }
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override { return bytes.size(); }
    bool key_per_byte() const override { return true; }
};

constexpr std::uint64_t kFileSize = 64ull << 20;

std::filesystem::path bench_file()
{
    const auto path = std::filesystem::temp_directory_path() / "VRLXBNCH.DAT";
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != kFileSize) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string chunk(1 << 20, 'a');
        for (std::uint64_t written = 0; written < kFileSize; written += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    return path;
}

enum class Transform { null, binary, text };
enum class Journalled { no, yes };

std::unique_ptr<StretchTransform> make_transform(Transform kind, const PenList& pens)
{
    switch (kind) {
    case Transform::binary:
        return std::make_unique<ByteStretchTransform>(pens);
    case Transform::text:
        return std::make_unique<TextStretchTransform>(TextMode::encrypt, pens);
    case Transform::null:
        break;
    }
    return std::make_unique<NullTransform>();
}

void sweep(benchmark::State& state, Transform kind, Journalled journalled)
{
    const std::string name = bench_file().string() + " ";
    PosixFileSystem file_system;
    testing::DiscardingTerminal terminal(testing::StandardOutput::redirected);
    Platform platform{{}, file_system, terminal};
    PenList pens;
    for (int pen = 0; pen < state.range(0); ++pen)
        pens.add(1234.5f + static_cast<float>(pen));
    const auto transform = make_transform(kind, pens);
    for (auto _ : state) {
        Console console(terminal);
        BlockFile files(file_system);
        if (journalled == Journalled::yes) {
            files.open_input(name, 1);
            const FoundFile found = files.found(1);
            files.close_all();
            rewrite_legacy_file(console, files, platform, name, found, RunKind{}, pens, {}, *transform);
        } else {
            files.open_binary(name, 1);
            NoProgress progress;
            DataFile data(files, 1);
            PassEngine(data).run_passes(*transform, progress);
            files.close_all();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_NullSweep(benchmark::State& state)
{
    sweep(state, Transform::null, Journalled::no);
}
BENCHMARK(BM_NullSweep)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_NullSweepJournalled(benchmark::State& state)
{
    sweep(state, Transform::null, Journalled::yes);
}
BENCHMARK(BM_NullSweepJournalled)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_BinarySweep(benchmark::State& state)
{
    sweep(state, Transform::binary, Journalled::yes);
}
BENCHMARK(BM_BinarySweep)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_TextSweep(benchmark::State& state)
{
    sweep(state, Transform::text, Journalled::yes);
}
BENCHMARK(BM_TextSweep)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vrlx
