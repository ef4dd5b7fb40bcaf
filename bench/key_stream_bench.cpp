// Throughput of key values one at a time, and of both tools' one-pass transforms on one file
// block and on a large buffer.
#include "binary_tool/byte_cipher.h"
#include "core/keys/key_stream.h"
#include "text_tool/text_transform.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vrlx {
namespace {

constexpr std::size_t kBlockBytes = 512;
constexpr std::int64_t kMebibyte = 1 << 20;

void key_values_one_by_one(benchmark::State& state)
{
    KeyStream stream(1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            benchmark::DoNotOptimize(stream.key_value(256));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBlockBytes));
}
BENCHMARK(key_values_one_by_one);

// Text of printable characters, blanks and line ends, the usual input of the text tool.
std::vector<std::uint8_t> sample_text(std::size_t count)
{
    std::mt19937 generator(6);
    std::uniform_int_distribution<int> byte(32, 127);
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 64 == 63 ? 10 : byte(generator));
    return bytes;
}

void transform_throughput(benchmark::State& state, ByteTransform& transform)
{
    std::vector<std::uint8_t> bytes = sample_text(static_cast<std::size_t>(state.range(0)));
    KeyStream stream(1);
    for (auto _ : state) {
        transform.transform(bytes, stream);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void byte_cipher(benchmark::State& state)
{
    ByteCipher cipher;
    transform_throughput(state, cipher);
}
BENCHMARK(byte_cipher)->Arg(kBlockBytes)->Arg(kMebibyte);

void text_transform(benchmark::State& state)
{
    TextTransform transform(TextMode::encrypt);
    transform_throughput(state, transform);
}
BENCHMARK(text_transform)->Arg(kBlockBytes)->Arg(kMebibyte);

} // namespace
} // namespace vrlx
