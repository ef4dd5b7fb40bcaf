// The code page pictures: the well-known ones by sight, and the whole table for shape.
#include "core/console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace vrlx {
namespace {

// An independent decoder: the code point of a picture that must be one UTF-8 character.
char32_t only_code_point(std::string_view picture)
{
    // The cast through unsigned char matters where char is signed: a byte such as 0xE2 would
    // otherwise turn negative and widen to a huge char32_t, and no mask test below could be
    // trusted to see the byte alone.
    const auto byte = [&](std::size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(picture[at])); };
    switch (picture.size()) {
    case 1:
        return byte(0) < 0x80 ? byte(0) : 0xFFFD;
    case 2:
        // The masks demand a 110 lead and a 10 continuation, then join 5 and 6 payload bits: "ß"
        // is C3 9F, so 0x03 << 6 | 0x1F gives 0xDF.
        return (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                                                                    : 0xFFFD;
    case 3:
        return (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80
                   ? ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)
                   : 0xFFFD;
    // An empty picture, or one longer than three bytes, ends here and shares 0xFFFD with malformed
    // input, so callers test for that one value.
    default:
        return 0xFFFD;
    }
}

TEST(Cp437, ShowsTheWellKnownPictures)
{
    struct Case {
        int byte;
        const char* picture;
    };
    const Case cases[] = {
        {0, " "},   {1, "☺"},   {3, "♥"},   {7, "•"},   {13, "♪"},  {18, "↕"},  {24, "↑"},       {25, "↓"},  {26, "→"},
        {27, "←"},  {31, "▼"},  {65, "A"},  {127, "⌂"}, {128, "Ç"}, {154, "Ü"}, {158, "₧"},      {176, "░"}, {179, "│"},
        {196, "─"}, {201, "╔"}, {219, "█"}, {224, "α"}, {225, "ß"}, {227, "π"}, {228, "Σ"},      {230, "µ"}, {234, "Ω"},
        {236, "∞"}, {241, "±"}, {248, "°"}, {251, "√"}, {253, "²"}, {254, "■"}, {255, "\u00A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(cp437_picture(static_cast<std::uint8_t>(c.byte)), c.picture);
    }
}

TEST(Cp437, GivesEveryByteOneCharacterOfItsOwn)
{
    std::set<char32_t> seen;
    // Byte 0 stays out because its picture is a blank, as is that of byte 32, and the second
    // insert would fail.
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char32_t code_point = only_code_point(cp437_picture(static_cast<std::uint8_t>(byte)));
        EXPECT_NE(code_point, 0xFFFD);
        EXPECT_GE(code_point, 0x20U) << "a control character would act instead of showing";
        EXPECT_TRUE(seen.insert(code_point).second) << "shared with another byte";
        // 127 is left out of the ASCII range because it has a picture of its own.
        if (byte >= 32 && byte < 127) {
            EXPECT_EQ(code_point, static_cast<char32_t>(byte)) << "ASCII shows as itself";
        }
    }
}

} // namespace
} // namespace vrlx
