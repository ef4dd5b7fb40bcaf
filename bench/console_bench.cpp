// The cost of a progress line: a million glyphs through Console, shown on a terminal (whose
// writes are discarded, on the real clock) and redirected.
#include "core/console/console.h"
#include "core/platform/terminal.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

class DiscardingTerminal final : public vrlx::Terminal {
public:
    explicit DiscardingTerminal(bool output_terminal) : m_output_terminal(output_terminal) {}

    bool output_is_terminal() override { return m_output_terminal; }
    bool input_is_terminal() override { return false; }
    std::optional<vrlx::TerminalSize> size() override { return vrlx::TerminalSize{}; }
    void write_output(std::string_view bytes) override
    {
        m_bytes_written += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    void pause(std::chrono::milliseconds) override {}
    void discard_pending_input() override {}
    void read_key_without_echo() override {}
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

    std::size_t bytes_written() const { return m_bytes_written; }

private:
    bool m_output_terminal;
    std::size_t m_bytes_written = 0;
};

constexpr int kGlyphs = 1'000'000;

void print_million_glyphs(benchmark::State& state, bool output_terminal)
{
    DiscardingTerminal terminal(output_terminal);
    for (auto _ : state) {
        vrlx::Console console(terminal);
        console.clear_display();
        for (int block = 0; block < kGlyphs; ++block)
            console.print_glyph(static_cast<std::uint8_t>(24 + block % 2));
        console.print_text("\xEA\xEA", vrlx::LineEnd::with);
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    state.counters["written_bytes_per_run"] =
        benchmark::Counter(static_cast<double>(terminal.bytes_written()) / static_cast<double>(state.iterations()));
}

void BM_TerminalViewMillionGlyphs(benchmark::State& state)
{
    print_million_glyphs(state, true);
}
BENCHMARK(BM_TerminalViewMillionGlyphs)->Unit(benchmark::kMillisecond);

void BM_RedirectedMillionGlyphs(benchmark::State& state)
{
    print_million_glyphs(state, false);
}
BENCHMARK(BM_RedirectedMillionGlyphs)->Unit(benchmark::kMillisecond);

} // namespace
