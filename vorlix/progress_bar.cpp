// The line never wraps, so that each redraw can start with a carriage return. Widths count
// characters, not bytes, as a name in UTF-8 is shown.
#include "vorlix/progress_bar.h"

#include "core/platform/clock.h"
#include "core/platform/standard_streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace vrlx {

namespace {

constexpr std::string_view kWipe = "\r\x1b[K";
constexpr int kBarWidth = 20;
// The room a label keeps before the other parts give way (half a narrow terminal at most):
// enough for most names whole, and a longer one shortened to this still tells files apart.
constexpr std::size_t kLabelRoom = 30;
constexpr std::string_view kElision = "...";

bool continues_a_character(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t width_of(std::string_view text)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char byte) { return !continues_a_character(byte); }));
}

// The byte where the character numbered `characters` (from 0) starts.
std::size_t byte_of(std::string_view text, std::size_t characters)
{
    std::size_t index = 0;
    for (std::size_t seen = 0; index < text.size(); ++index) {
        if (!continues_a_character(text[index]) && seen++ == characters)
            break;
    }
    return index;
}

// The head and the tail of the text, the tail where names differ most ("...part2.vrx").
std::string shortened_in_the_middle(const std::string& text, std::size_t width)
{
    const std::size_t characters = width_of(text);
    if (characters <= width)
        return text;
    if (width <= kElision.size())
        return text.substr(0, byte_of(text, width));
    const std::size_t kept = width - kElision.size();
    const std::size_t head = kept / 2;
    return text.substr(0, byte_of(text, head)) + std::string(kElision) +
           text.substr(byte_of(text, characters - (kept - head)));
}

// A name's control characters would move the cursor or end the line.
std::string printable(std::string text)
{
    std::ranges::replace_if(
        text, [](char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; }, '?');
    return text;
}

// `count` in the largest of `units`, each `step` times the one before, that keeps it at least
// one, to a tenth; in the first, whole.
template <std::size_t N>
std::string scaled_text(std::uint64_t count, double step, const std::array<const char*, N>& units, const char* gap)
{
    auto value = static_cast<double>(count);
    std::size_t unit = 0;
    while (value >= step && unit + 1 < units.size()) {
        value /= step;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu%s%s", static_cast<unsigned long long>(count), gap, units[0]);
    else
        std::snprintf(text, sizeof text, "%.1f%s%s", value, gap, units[unit]);
    return text;
}

std::string count_text(std::uint64_t count, ProgressUnit unit)
{
    if (unit == ProgressUnit::bytes)
        return byte_count_text(count);
    return scaled_text(count, 1000.0, std::array<const char*, 4>{"", "k", "M", "G"}, "");
}

// The parts after the label, each with the rank at which it gives way (the lowest first).
struct Part {
    std::string text;
    int rank = 0;
};

std::string joined(const std::vector<Part>& parts)
{
    std::string line;
    for (const auto& part : parts)
        line += part.text;
    return line;
}

std::string time_text(double seconds)
{
    const long whole = std::lround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace

std::string byte_count_text(std::uint64_t bytes)
{
    return scaled_text(bytes, 1024.0, std::array<const char*, 5>{"B", "KiB", "MiB", "GiB", "TiB"}, " ");
}

ProgressBar::ProgressBar(StandardStreams& streams, Clock& clock, Quietness quietness)
    : m_streams(streams)
    , m_clock(clock)
    , m_enabled(quietness == Quietness::normal && streams.is_terminal(StandardStream::error))
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::start(std::string label, std::optional<std::uint64_t> total, ProgressUnit unit)
{
    finish();
    m_label = printable(std::move(label));
    m_total = total;
    m_unit = unit;
    m_done = 0;
    if (m_enabled)
        m_started = m_drawn = m_clock.now();
}

void ProgressBar::advance(std::uint64_t amount)
{
    m_done += amount;
    if (!m_enabled)
        return;
    const auto now = m_clock.now();
    if (now - m_started < kDelay || (m_shown && now - m_drawn < kRefresh))
        return;
    draw(now);
}

void ProgressBar::finish()
{
    if (m_shown)
        m_streams.write_error(kWipe);
    m_shown = false;
}

void ProgressBar::draw(std::chrono::steady_clock::time_point now)
{
    m_drawn = now;
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    const double rate = seconds > 0 ? static_cast<double>(m_done) / seconds : 0.0;

    std::vector<Part> parts;
    const bool counted = m_unit != ProgressUnit::share;
    const std::string units = m_unit == ProgressUnit::key_streams ? " key streams" : "";
    if (m_total && *m_total > 0) {
        const double share = std::min(1.0, static_cast<double>(m_done) / static_cast<double>(*m_total));
        const int filled = static_cast<int>(share * kBarWidth);
        parts.push_back({" [" + std::string(static_cast<std::size_t>(filled), '#') +
                             std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "]",
                         2});
        char percent[8];
        std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(share * 100));
        parts.push_back({percent, 5});
        if (counted)
            parts.push_back({" " + count_text(m_done, m_unit) + " of " + count_text(*m_total, m_unit) + units, 3});
    } else {
        parts.push_back({" " + count_text(m_done, m_unit) + units, 5});
    }
    if (counted)
        parts.push_back({"  " + count_text(static_cast<std::uint64_t>(rate), m_unit) + "/s", 1});
    if (m_total && rate > 0 && *m_total > m_done)
        parts.push_back({"  " + time_text(static_cast<double>(*m_total - m_done) / rate) + " left", 4});

    const auto columns = static_cast<std::size_t>(std::max(20, m_streams.error_columns().value_or(80)) - 1);
    const std::size_t label_room = std::min({width_of(m_label), kLabelRoom, columns / 2});
    for (int rank = 1; rank < 5 && label_room + width_of(joined(parts)) > columns; ++rank)
        std::erase_if(parts, [rank](const Part& part) { return part.rank == rank; });
    const std::string rest = joined(parts);
    std::string line = shortened_in_the_middle(m_label, columns - std::min(columns, width_of(rest))) + rest;
    // Only a terminal narrower than any line that says something comes to this.
    if (width_of(line) > columns)
        line.resize(byte_of(line, columns));
    m_streams.write_error(std::string(kWipe) + line);
    m_shown = true;
}

} // namespace vrlx
