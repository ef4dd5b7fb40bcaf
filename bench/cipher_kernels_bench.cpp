// Each cipher's every-pass-at-once transform against the memory limit measured in the same
// run: an in-place exclusive-or of a stored key as long as the buffer, with the same
// dispatched loop, timed right after each kernel as often. Each kernel reports its time over
// the limit's as "x_limit";
// the table builds report their time, and "break_even" the run length from which the table
// pays for itself, from the build time and the per-byte times drawn and looked up.
#include "ciphers/byte_kernels.h"
#include "ciphers/byte_stretch.h"
#include "ciphers/text_stretch.h"
#include "core/keys/pen_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

namespace vrlx {
namespace {

constexpr std::int64_t kL2Bytes = 128 << 10; // with its key or table, within the 512 KiB L2
constexpr std::int64_t kLargeBytes = 64 << 20;
constexpr std::int64_t kBreakEvenBytes = 16 << 20;

using Clock = std::chrono::steady_clock;

// A run allocates its table once, in memory the system has not handed it before, and pays for
// the first touch of every page. Left to itself the allocator would keep a freed table for the
// next one, and a build timed again and again would not pay that; a fixed threshold (which
// also stops it adapting) keeps every table in memory of its own.
const int kFreshTables = mallopt(M_MMAP_THRESHOLD, 1 << 20);

PenList first_pens(int count)
{
    PenList pens;
    for (int i = 0; i < count; ++i)
        pens.add(1234.5f + 17.25f * static_cast<float>(i));
    return pens;
}

std::vector<std::uint8_t> random_bytes(std::size_t count)
{
    std::mt19937 generator(4);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// Printable characters, blanks and line ends, the usual input of the text tool.
std::vector<std::uint8_t> sample_text(std::size_t count)
{
    std::mt19937 generator(6);
    std::uniform_int_distribution<int> byte(32, 127);
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 64 == 63 ? 10 : byte(generator));
    return bytes;
}

template <typename Work>
double best_seconds(int repeats, Work work)
{
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Runs `work` over a buffer of `bytes` as the timed loop, then the plain exclusive-or of a
// stored key over a buffer as long, as many times, and reports the ratio of the two.
template <typename Work>
void time_against_limit(benchmark::State& state, std::int64_t bytes, Work work)
{
    const auto start = Clock::now();
    for (auto _ : state) {
        work();
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetBytesProcessed(state.iterations() * bytes);

    std::vector<std::uint8_t> data = random_bytes(static_cast<std::size_t>(bytes));
    const std::vector<std::uint8_t> key = random_bytes(static_cast<std::size_t>(bytes));
    xor_keys(data, key.data());
    const auto limit_start = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        xor_keys(data, key.data());
        benchmark::ClobberMemory();
    }
    const double limit = std::chrono::duration<double>(Clock::now() - limit_start).count();
    state.counters["x_limit"] = seconds / limit;
}

KeySource source_of(std::int64_t argument)
{
    return argument != 0 ? KeySource::period_table : KeySource::direct_draws;
}

void memory_limit(benchmark::State& state)
{
    const std::int64_t bytes = state.range(0);
    std::vector<std::uint8_t> data = random_bytes(static_cast<std::size_t>(bytes));
    const std::vector<std::uint8_t> key = random_bytes(static_cast<std::size_t>(bytes));
    time_against_limit(state, bytes, [&] { xor_keys(data, key.data()); });
}
BENCHMARK(memory_limit)->ArgName("bytes")->Arg(kL2Bytes)->Arg(kLargeBytes);

void vrlx(benchmark::State& state)
{
    const auto pens = static_cast<int>(state.range(0));
    const std::int64_t bytes = state.range(1);
    std::vector<std::uint8_t> data = random_bytes(static_cast<std::size_t>(bytes));
    ByteStretchTransform transform(first_pens(pens), source_of(state.range(2)));
    transform.transform({}, 0); // the table, when there is one, is built outside the timing
    time_against_limit(state, bytes, [&] { transform.transform(data, 12345); });
}
BENCHMARK(vrlx)
    ->ArgNames({"pens", "bytes", "table"})
    ->ArgsProduct({{1, 10}, {kL2Bytes, kLargeBytes}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void vrlxt(benchmark::State& state)
{
    const TextMode mode = state.range(0) == 0 ? TextMode::encrypt : TextMode::decrypt;
    const auto pens = static_cast<int>(state.range(1));
    const std::int64_t bytes = state.range(2);
    std::vector<std::uint8_t> data = sample_text(static_cast<std::size_t>(bytes));
    TextStretchTransform transform(mode, first_pens(pens), source_of(state.range(3)));
    transform.transform({}, 0);
    time_against_limit(state, bytes, [&] { transform.transform(data, 12345); });
}
BENCHMARK(vrlxt)
    ->ArgNames({"decrypt", "pens", "bytes", "table"})
    ->ArgsProduct({{0, 1}, {1, 10}, {kL2Bytes, kLargeBytes}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void vrlx_table_build(benchmark::State& state)
{
    const PenList pens = first_pens(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ByteStretchTransform(pens, KeySource::period_table).transform({}, 0);
}
BENCHMARK(vrlx_table_build)->ArgName("pens")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void vrlxt_table_build(benchmark::State& state)
{
    const PenList pens = first_pens(static_cast<int>(state.range(0)));
    for (auto _ : state)
        TextStretchTransform(TextMode::encrypt, pens, KeySource::period_table).transform({}, 0);
}
BENCHMARK(vrlxt_table_build)->ArgName("pens")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The run length at which building the table and looking keys up costs what drawing them
// does: build / (drawn per byte - looked up per byte), over a buffer as long as the stretches
// a large run is read in.
template <typename Make>
void report_break_even(benchmark::State& state, std::vector<std::uint8_t> data, Make make)
{
    double build = 0;
    double drawn = 0;
    double looked_up = 0;
    for (auto _ : state) {
        build = best_seconds(3, [&] { make(KeySource::period_table)->transform({}, 0); });
        const auto direct = make(KeySource::direct_draws);
        drawn = best_seconds(3, [&] { direct->transform(data, 0); });
        const auto table = make(KeySource::period_table);
        table->transform({}, 0);
        looked_up = best_seconds(3, [&] { table->transform(data, 0); });
    }
    const auto bytes = static_cast<double>(data.size());
    state.counters["build_ms"] = build * 1e3;
    state.counters["drawn_GBps"] = bytes / drawn / 1e9;
    state.counters["table_GBps"] = bytes / looked_up / 1e9;
    state.counters["break_even_MiB"] =
        drawn > looked_up ? build / ((drawn - looked_up) / bytes) / (1 << 20) : std::numeric_limits<double>::infinity();
}

void vrlx_break_even(benchmark::State& state)
{
    const PenList pens = first_pens(static_cast<int>(state.range(0)));
    report_break_even(state, random_bytes(kBreakEvenBytes),
                      [&](KeySource source) { return std::make_unique<ByteStretchTransform>(pens, source); });
}
BENCHMARK(vrlx_break_even)->ArgName("pens")->DenseRange(1, 10)->Iterations(1)->Unit(benchmark::kMillisecond);

void vrlxt_break_even(benchmark::State& state)
{
    const PenList pens = first_pens(static_cast<int>(state.range(0)));
    report_break_even(state, sample_text(kBreakEvenBytes), [&](KeySource source) {
        return std::make_unique<TextStretchTransform>(TextMode::encrypt, pens, source);
    });
}
BENCHMARK(vrlxt_break_even)->ArgName("pens")->DenseRange(1, 10)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vrlx
