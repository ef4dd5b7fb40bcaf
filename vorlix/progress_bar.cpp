// The line is cut to the terminal's width, so that it never wraps and each redraw can start
// with a carriage return.
#include "vorlix/progress_bar.h"

#include "core/platform/clock.h"
#include "core/platform/standard_streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace vrlx {

namespace {

constexpr std::string_view kWipe = "\r\x1b[K";
constexpr int kBarWidth = 20;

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
    constexpr std::array<const char*, 5> kUnits{"B", "KiB", "MiB", "GiB", "TiB"};
    auto value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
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

void ProgressBar::start(std::string label, std::optional<std::uint64_t> total)
{
    finish();
    m_label = std::move(label);
    m_total = total;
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

    std::string line = m_label + " ";
    if (m_total && *m_total > 0) {
        const double share = std::min(1.0, static_cast<double>(m_done) / static_cast<double>(*m_total));
        const int filled = static_cast<int>(share * kBarWidth);
        line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%% ", static_cast<int>(share * 100));
        line += percent;
        line += byte_count_text(m_done) + " of " + byte_count_text(*m_total);
    } else {
        line += byte_count_text(m_done);
    }
    line += "  " + byte_count_text(static_cast<std::uint64_t>(rate)) + "/s";
    if (m_total && rate > 0 && *m_total > m_done)
        line += "  " + time_text(static_cast<double>(*m_total - m_done) / rate) + " left";

    const auto columns = static_cast<std::size_t>(std::max(20, m_streams.error_columns().value_or(80)) - 1);
    if (line.size() > columns)
        line.resize(columns);
    m_streams.write_error(std::string(kWipe) + line);
    m_shown = true;
}

} // namespace vrlx
