// The text operations at their edges: empty texts, counts of 0 and beyond the text, bytes
// above 127, and each misuse that fails with 5.
#include "core/text/text_ops.h"

#include "tests/support/failure_number.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace vrlx {
namespace {

// Each case wraps one text operation in a function returning a string, so that numbers and texts
// fit one table. Nothing runs while the table is built; the loop calls each operation and either
// compares its result or, where no expectation is given, checks that it fails with number 5. An
// empty expected string is therefore a real result and not a failure.
struct TextCase {
    const char* why;
    std::function<std::string()> operation;
    std::optional<std::string> expected; // none: fails with 5
};

std::string number(int value)
{
    return std::to_string(value);
}

// Reduces a comparison to -1, 0 or 1, so the cases depend on its sign and not on its size.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(TextOps, FollowTheRulesAtEveryEdge)
{
    const std::string blanks_then_tab = "  \tA  ";
    // The first byte is 224 unsigned but -32 as a signed char. Only an unsigned comparison puts it
    // above 0x7F (127).
    const std::string high = "\xE0\x01";
    // A text exactly at capacity: joining nothing to it must work, while one more byte must fail.
    const std::string full(kTextCapacity, 'x');
    // Positions count from 1 and 0 means not found: the first blank of "A B C" is at index 1, so
    // the answer is 2. Counts beyond the text give all of it, but negative counts fail. The length
    // case gives its size explicitly, so that the zero byte is counted.
    const TextCase cases[] = {
        {"find in empty text", [] { return number(text_find("", " ")); }, "0"},
        {"find empty in text", [] { return number(text_find("AB", "")); }, "1"},
        {"find first of two", [] { return number(text_find("A B C", " ")); }, "2"},
        {"find absent", [] { return number(text_find("ABC", " ")); }, "0"},
        {"left 0", [] { return text_left("ABC", 0); }, ""},
        {"left beyond", [] { return text_left("ABC", 9); }, "ABC"},
        {"left negative", [] { return text_left("ABC", -1); }, std::nullopt},
        {"right 2", [] { return text_right("ABC", 2); }, "BC"},
        {"right beyond", [] { return text_right("ABC", 4); }, "ABC"},
        {"right negative", [] { return text_right("ABC", -1); }, std::nullopt},
        {"trim leading keeps tab", [&] { return text_trim_leading(blanks_then_tab); }, "\tA  "},
        {"trim trailing", [&] { return text_trim_trailing(blanks_then_tab); }, "  \tA"},
        {"trim blanks only", [] { return text_trim_trailing("   "); }, ""},
        {"upper touches a..z only", [] { return text_upper("az{`\xE4@Z"); }, "AZ{`\xE4@Z"},
        {"length", [] { return number(text_length(std::string_view("A\0B", 3))); }, "3"},
        {"join", [] { return text_join("AB", "C"); }, "ABC"},
        {"join to capacity", [&] { return number(text_length(text_join(full, ""))); }, number(kTextCapacity)},
        {"join beyond capacity", [&] { return text_join(full, "y"); }, std::nullopt},
        {"compare equal", [] { return number(text_compare("AB", "AB")); }, "0"},
        {"compare shorter is smaller", [] { return number(sign(text_compare("AB", "ABC"))); }, "-1"},
        {"compare bytes unsigned", [&] { return number(sign(text_compare(high, "\x7F"))); }, "1"},
        {"compare first difference wins", [] { return number(sign(text_compare("B", "AZZ"))); }, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.expected)
            EXPECT_EQ(c.operation(), *c.expected);
        else
            EXPECT_EQ(failure_number_of([&] { c.operation(); }), 5);
    }
}

} // namespace
} // namespace vrlx
