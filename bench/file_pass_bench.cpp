// Whole passes over a real 64 MiB file through the data file layer, with each tool's
// transform and the progress glyphs going to a terminal that discards them.
#include "binary_tool/byte_cipher.h"
#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/keys/key_stream.h"
#include "core/platform/posix/posix_file_system.h"
#include "core/tool/pen_list.h"
#include "engine/pass_engine.h"
#include "tests/support/discarding_terminal.h"
#include "text_tool/text_transform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vrlx {
namespace {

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

void run_pass(benchmark::State& state, ByteTransform& transform)
{
    const std::string name = bench_file().string() + " ";
    PosixFileSystem file_system;
    testing::DiscardingTerminal terminal(testing::StandardOutput::redirected);
    PenList pens;
    pens.add(1234.5f);
    for (auto _ : state) {
        Console console(terminal);
        BlockFile files(file_system);
        KeyStream key_stream;
        files.open_binary(name, 1);
        PassEngine(files, console, key_stream).run_passes(1, pens, transform);
        files.close_all();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_BinaryPass(benchmark::State& state)
{
    ByteCipher cipher;
    run_pass(state, cipher);
}
BENCHMARK(BM_BinaryPass)->Unit(benchmark::kMillisecond);

void BM_TextPass(benchmark::State& state)
{
    TextTransform transform(TextMode::encrypt);
    run_pass(state, transform);
}
BENCHMARK(BM_TextPass)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vrlx
