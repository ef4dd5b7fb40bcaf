// The echo shows the mode word and the file name and hides the pens, keeping the shape.
#include "text_tool/command_echo.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

TEST(CommandEcho, MasksEveryWordAfterTheSecondAndKeepsBlanks)
{
    struct Case {
        const char* tail;
        const char* echo;
    };
    const Case cases[] = {
        {"", ""},
        {"E", "E"},
        {"E NOTE.TXT", "E NOTE.TXT"},
        {"E NOTE.TXT 12 -3.5", "E NOTE.TXT ** ****"},
        {"ENCRYPT  A.B   1E5  &HFF  ", "ENCRYPT  A.B   ***  ****  "},
        {"E\tX 5 6", "E\tX 5 *"}, // a tab is part of a word, not a separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(mask_pens(c.tail), c.echo);
    }
}

} // namespace
} // namespace vrlx
