// The cost of a progress line of a million glyphs through Console, shown on a terminal (whose
// writes are discarded, on the real clock) and redirected: glyph by glyph, and as one run.
#include "core/console/console.h"
#include "tests/support/discarding_terminal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

namespace vrlx {
namespace {

using testing::DiscardingTerminal;
using testing::StandardOutput;

constexpr int kGlyphs = 1'000'000;

void print_progress_line(benchmark::State& state, StandardOutput output, const std::function<void(Console&)>& glyphs)
{
    DiscardingTerminal terminal(output);
    for (auto _ : state) {
        Console console(terminal);
        console.clear_display();
        glyphs(console);
        console.print_text("\xEA\xEA", LineEnd::with);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    state.counters["written_bytes_per_run"] = static_cast<double>(terminal.bytes_written()) / iterations;
    state.counters["bytes_per_write"] =
        static_cast<double>(terminal.bytes_written()) / static_cast<double>(terminal.writes());
}

void one_by_one(Console& console)
{
    for (int block = 0; block < kGlyphs; ++block)
        console.print_glyph(static_cast<std::uint8_t>(24 + block % 2));
}

void as_one_run(Console& console)
{
    console.print_glyph_run(kGlyphs, 24, 25);
}

void terminal_glyph_by_glyph(benchmark::State& state)
{
    print_progress_line(state, StandardOutput::terminal, one_by_one);
}
BENCHMARK(terminal_glyph_by_glyph)->Unit(benchmark::kMillisecond);

void terminal_glyph_run(benchmark::State& state)
{
    print_progress_line(state, StandardOutput::terminal, as_one_run);
}
BENCHMARK(terminal_glyph_run)->Unit(benchmark::kMicrosecond);

void redirected_glyph_by_glyph(benchmark::State& state)
{
    print_progress_line(state, StandardOutput::redirected, one_by_one);
}
BENCHMARK(redirected_glyph_by_glyph)->Unit(benchmark::kMillisecond);

void redirected_glyph_run(benchmark::State& state)
{
    print_progress_line(state, StandardOutput::redirected, as_one_run);
}
BENCHMARK(redirected_glyph_run)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vrlx
