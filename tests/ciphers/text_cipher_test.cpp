// The class shift at its wrap points, and against the cyclic form it amounts to.
#include "ciphers/text_cipher.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

// Holds shift_code first to hand-picked results at the edges of its classes, then to modular
// arithmetic for each code in a class with each key below the class size. The classes are 33 to
// 63, 64 to 95 and 96 to 127, and a code outside them stays as it is. The second test also ties
// class_low, class_size and inverse_key to the same arithmetic.
struct ShiftCase {
    TextMode mode;
    int code;
    int key;
    int expected;
    const char* why;
};

TEST(TextCipher, ShiftsWithinTheClassOfTheIncomingCode)
{
    // In the first row, 63 is offset 30 in a class of 31; (30 + 30) % 31 is 29, which gives 33 +
    // 29 = 62.
    const ShiftCase cases[] = {
        {TextMode::encrypt, 63, 30, 62, "largest key of the first class wraps past its top"},
        {TextMode::decrypt, 33, 30, 34, "largest key of the first class wraps below its bottom"},
        {TextMode::encrypt, 95, 31, 94, "second class wraps past its top"},
        {TextMode::decrypt, 64, 31, 65, "second class wraps below its bottom"},
        {TextMode::encrypt, 127, 31, 126, "third class wraps past its top"},
        {TextMode::decrypt, 96, 31, 97, "third class wraps below its bottom"},
        {TextMode::encrypt, 127, 1, 96, "127 is a member of the third class"},
        {TextMode::encrypt, 122, 5, 127, "a letter may become 127"},
        {TextMode::decrypt, 96, 1, 127, "decrypting the grave accent gives 127"},
        {TextMode::encrypt, 48, 5, 53, "a digit moves within the first class"},
        {TextMode::decrypt, 90, 25, 65, "a capital moves back without wrapping"},
        {TextMode::encrypt, 33, 0, 33, "key value 0 leaves the code"},
        {TextMode::decrypt, 64, 0, 64, "key value 0 leaves the code"},
        {TextMode::encrypt, 127, 0, 127, "key value 0 leaves the code"},
        {TextMode::encrypt, 32, 0, 32, "the blank is in no class"},
        {TextMode::decrypt, 0, 0, 0, "nor is a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", key " << c.key);
        EXPECT_EQ(shift_code(c.code, c.mode, c.key), c.expected);
    }
}

TEST(TextCipher, ShiftIsCyclicInEveryClassForEveryKey)
{
    struct Class {
        int low;
        int size;
    };
    // Each class begins where the one before ends (33 + 31 = 64, 64 + 32 = 96), so the three cover
    // 33 to 127 without a gap.
    for (const Class code_class : {Class{33, 31}, Class{64, 32}, Class{96, 32}}) {
        for (int code = code_class.low; code < code_class.low + code_class.size; ++code) {
            ASSERT_EQ(class_low(code), code_class.low);
            ASSERT_EQ(class_size(code), code_class.size);
            // Keys stop below the class size, so 31 is tried only in the classes of 32.
            for (int key = 0; key < code_class.size; ++key) {
                SCOPED_TRACE(testing::Message() << "code " << code << ", key " << key);
                const int offset = code - code_class.low;
                const int forwards = code_class.low + (offset + key) % code_class.size;
                // The size is added first because % keeps a negative dividend's sign. Code 33 with
                // key 5 gives (0 - 5 + 31) % 31 = 26, hence 59, where -5 % 31 would give 28, below
                // the class.
                const int backwards = code_class.low + (offset - key + code_class.size) % code_class.size;
                ASSERT_EQ(shift_code(code, TextMode::encrypt, key), forwards);
                ASSERT_EQ(shift_code(code, TextMode::decrypt, key), backwards);
                // What lets the kernels decrypt by shifting forwards.
                ASSERT_EQ(shift_code(code, TextMode::encrypt, inverse_key(key, code_class.size)), backwards);
            }
        }
    }
}

} // namespace
} // namespace vrlx
