// A refusal's words filled in: each name once, and what the names hold left as it is.
#include "engine/journal_refusal.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

TEST(RefusalText, FillsEachNameAndLeavesWhatTheNamesHoldAsItIs)
{
    // A file may be named like a field; its name is shown, never filled in again.
    const JournalRefusal refusal{
        .finding = JournalFinding::foreign_owner, .journal = ".{owner}.vrlx-journal", .failure = 70, .owner = "root"};
    struct Case {
        const char* words;
        const char* text;
    };
    const Case cases[] = {
        {"{journal} of {owner}, by {command}", ".{owner}.vrlx-journal of root, by VRLX"},
        {"no names", "no names"},
        {"{unknown} and { and {journal", "{unknown} and { and {journal"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(refusal_text(c.words, refusal, "VRLX"), c.text);
    }
}

} // namespace
} // namespace vrlx
