// The failure report byte for byte, and the key prompt only on a terminal.
#include "legacy/failure_report.h"

#include "core/failures/run_time_failure.h"
#include "tests/support/fake_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vrlx {
namespace {

using testing::FakeTerminal;

// Each tool's words between " in " and " at address ", as the tools give them.
constexpr std::string_view kBinaryPlace = "module VRLX    ";
constexpr std::string_view kTextPlace = "line 0 of module VRLXT   ";

std::string address_of(const CallSite& site)
{
    const auto address = failure_address(site);
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", address.file, address.line);
    return text;
}

TEST(FailureReport, WritesTheReportOfEachTool)
{
    const RunTimeFailure failure(53);
    const auto address = address_of(failure.site());
    const std::pair<std::string_view, std::string> cases[] = {
        {kBinaryPlace, "\r\nFile not found in module VRLX     at address " + address + "\r\n"},
        {kTextPlace, "\r\nFile not found in line 0 of module VRLXT    at address " + address + "\r\n"},
    };
    for (const auto& [place, expected] : cases) {
        FakeTerminal terminal;
        write_failure_report(terminal, place, failure);
        EXPECT_EQ(terminal.output, expected);
    }
}

TEST(FailureReport, NamesAnUnknownNumberUnprintable)
{
    FakeTerminal terminal;
    write_failure_report(terminal, kBinaryPlace, RunTimeFailure(200));
    EXPECT_TRUE(terminal.output.starts_with("\r\nUnprintable error in module VRLX     at address "));
}

TEST(FailureReport, AddressIsTheCallingFileAndLine)
{
    const auto here = CallSite::current();
    const auto there = CallSite::current();
    EXPECT_EQ(failure_address(here).file, failure_address(there).file);
    EXPECT_EQ(failure_address(here).line, here.line());
    EXPECT_EQ(failure_address(there).line, here.line() + 1);
}

TEST(FailureReport, PromptsForAKeyOnlyWhenBothEndsAreTerminals)
{
    const std::pair<bool, bool> cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& [input, output] : cases) {
        SCOPED_TRACE(::testing::Message() << "input " << input << " output " << output);
        FakeTerminal terminal;
        terminal.input_terminal = input;
        terminal.output_terminal = output;
        prompt_for_key(terminal);
        const bool prompted = input && output;
        EXPECT_EQ(terminal.output, prompted ? "\r\nHit any key to return to system\r\n" : "");
        EXPECT_EQ(terminal.keys_read, prompted ? 1 : 0);
        EXPECT_EQ(terminal.input_discards, prompted ? 1 : 0);
        EXPECT_EQ(terminal.paused, prompted ? kPromptPause : std::chrono::milliseconds(0));
    }
}

} // namespace
} // namespace vrlx
