// The progress line on standard error: shown only when standard error is a terminal, the
// run is not quiet and the work has already taken more than a moment; then redrawn a few
// times a second with the amount done, the rate and the time left, and wiped at the end.
// It fits the terminal's width: a long label is shortened in the middle, and where even that
// is not enough the rate, the bar, the amounts and the time left give way, in that order.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vrlx {

class Clock;
class StandardStreams;

enum class Quietness { normal, quiet };
// What the amounts count: bytes, the key streams of a search, or steps that mean nothing to
// the person watching, of which only the share done and the time left are shown.
enum class ProgressUnit { bytes, key_streams, share };

class ProgressBar {
public:
    static constexpr std::chrono::milliseconds kDelay{500};
    static constexpr std::chrono::milliseconds kRefresh{100};

    ProgressBar(StandardStreams& streams, Clock& clock, Quietness quietness);
    ~ProgressBar(); // wipes the line if it is shown
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // A new piece of work: its label and its size, when known.
    void start(std::string label, std::optional<std::uint64_t> total, ProgressUnit unit = ProgressUnit::bytes);
    void advance(std::uint64_t amount);
    // Wipes the line; the next start begins anew.
    void finish();

private:
    void draw(std::chrono::steady_clock::time_point now);

    StandardStreams& m_streams;
    Clock& m_clock;
    bool m_enabled;
    std::string m_label;
    std::optional<std::uint64_t> m_total;
    ProgressUnit m_unit = ProgressUnit::bytes;
    std::uint64_t m_done = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_drawn;
    bool m_shown = false;
};

// "12.3 MiB", "512 B": for the progress line and the search's report.
std::string byte_count_text(std::uint64_t bytes);

} // namespace vrlx
