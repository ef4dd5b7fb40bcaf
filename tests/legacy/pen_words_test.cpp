// Pen words come off one at a time, each with its blank; runs of blanks separate, tabs do not.
#include "legacy/pen_words.h"

#include <gtest/gtest.h>

#include <vector>

namespace vrlx {
namespace {

std::vector<Text> all_words(std::string_view rest)
{
    PenWords words(rest);
    std::vector<Text> cut;
    do
        cut.push_back(words.next());
    while (!words.done());
    return cut;
}

TEST(PenWords, CutsEachWordWithTheBlankAfterIt)
{
    EXPECT_EQ(all_words("5"), (std::vector<Text>{"5 "}));
    EXPECT_EQ(all_words("1   2.5  &H10"), (std::vector<Text>{"1 ", "2.5 ", "&H10 "}));
    EXPECT_EQ(all_words("   7\t8 9"), (std::vector<Text>{"7\t8 ", "9 "}));
}

} // namespace
} // namespace vrlx
