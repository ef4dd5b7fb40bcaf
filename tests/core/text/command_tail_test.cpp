// The command tail as both tools receive it.
#include "core/text/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrlx {
namespace {

// Each case builds a CommandTail from an argument list and compares its text with the expected
// one, twice, since reading must not use it up. The reason in a case names it in the failure
// trace.
struct TailCase {
    const char* why;
    std::vector<std::string> arguments;
    std::string expected;
};

TEST(CommandTail, JoinsCutsTrimsAndUpperCases)
{
    // In the blanks case the arguments join to "  a b  " and only the front is trimmed, giving "A
    // B  ". The byte 0 case passes its length of 5, as a plain literal would end at that byte and
    // never test the cut.
    const TailCase cases[] = {
        {"no arguments", {}, ""},
        {"joined with one blank", {"file.txt", "12", "-3e2"}, "FILE.TXT 12 -3E2"},
        {"leading blanks go, trailing stay", {"  a", "b  "}, "A B  "},
        {"tab is not a blank", {"\ta"}, "\tA"},
        {"cut at carriage return", {"ab\rcd", "ef"}, "AB"},
        {"cut at byte 0", {std::string("ab\0cd", 5)}, "AB"},
        {"only a..z change", {"\xE4z{@\x7F"}, "\xE4Z{@\x7F"},
        {"blank arguments only", {" ", ""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CommandTail tail(c.arguments);
        EXPECT_EQ(tail.text(), c.expected);
        EXPECT_EQ(tail.text(), c.expected) << "the text tool asks twice";
    }
}

} // namespace
} // namespace vrlx
