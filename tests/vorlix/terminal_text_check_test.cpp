// What may be shown on a terminal as it is.
#include "vorlix/terminal_text_check.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vrlx {
namespace {

bool accepted(std::string_view text)
{
    TerminalTextCheck check;
    return check.accepts({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) && check.complete();
}

TEST(TerminalTextCheck, AcceptsTextAndWellFormedUtf8Only)
{
    const struct {
        std::string_view text;
        bool accepted;
        const char* why;
    } cases[] = {
        {"plain text\twith\r\nline ends\f", true, "ASCII and its layout codes"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         true, "two, three and four byte sequences"},
        {"\x1B[2J", false, "an escape sequence would act on the terminal"},
        {std::string_view("a\x00z", 3), false, "a byte 0"},
        {"\xE9t\xE9", false, "Latin-1 bytes are no UTF-8"},
        {"\xC0\xAF", false, "an overlong form"},
        {"\xED\xA0\x80", false, "a surrogate"},
        {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
        {"\xE2\x82", false, "a sequence cut off at the end"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.why);
        EXPECT_EQ(accepted(sample.text), sample.accepted);
    }
}

TEST(TerminalTextCheck, FollowsASequenceAcrossPieces)
{
    TerminalTextCheck check;
    const std::uint8_t first[] = {'x', 0xE2, 0x82};
    const std::uint8_t second[] = {0xAC, 'y'};
    EXPECT_TRUE(check.accepts(first));
    EXPECT_FALSE(check.complete());
    EXPECT_TRUE(check.accepts(second));
    EXPECT_TRUE(check.complete());
}

} // namespace
} // namespace vrlx
