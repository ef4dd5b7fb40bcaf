// The failure report.
#include "legacy/failure_report.h"

#include "core/failures/run_time_failure.h"
#include "core/platform/terminal.h"

#include <string>
#include <string_view>

namespace vrlx {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string_view base_name(std::string_view path)
{
    const auto separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// FNV-1a folded to 16 bits: stable across builds and compilers, and different for the few
// files a tool has.
std::uint16_t name_number(std::string_view name)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

void append_hex(std::string& text, std::uint16_t value)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        text.push_back(kDigits[(value >> shift) & 0xFu]);
}

} // namespace

FailureAddress failure_address(const CallSite& site) noexcept
{
    return {name_number(base_name(site.file_name())), static_cast<std::uint16_t>(site.line())};
}

void write_failure_report(Terminal& terminal, std::string_view place, const RunTimeFailure& failure)
{
    std::string report(kLineEnd);
    report.append(failure.message()).append(" in ");
    report.append(place).append(" at address ");
    const auto address = failure_address(failure.site());
    append_hex(report, address.file);
    report.push_back(':');
    append_hex(report, address.line);
    report.append(kLineEnd);
    terminal.write_output(report);
}

void prompt_for_key(Terminal& terminal)
{
    if (!terminal.input_is_terminal() || !terminal.output_is_terminal())
        return;
    terminal.write_output(kLineEnd);
    terminal.write_output("Hit any key to return to system");
    terminal.pause(kPromptPause);
    terminal.discard_pending_input();
    terminal.read_key_without_echo();
    terminal.write_output(kLineEnd);
}

} // namespace vrlx
