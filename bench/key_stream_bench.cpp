// Throughput of key values one at a time.
#include "core/keys/key_stream.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace vrlx {
namespace {

constexpr std::size_t kBlockBytes = 512;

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

} // namespace
} // namespace vrlx
