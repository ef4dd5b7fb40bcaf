// The text tool's cipher: a 7-bit code is shifted cyclically within its character class, so
// encrypted text stays printable; control characters and the blank pass through untouched.
#pragma once

#include "core/keys/key_stream.h"

#include <cassert>

namespace vrlx {

enum class TextMode { encrypt, decrypt };

// The first code of the class of `code` (0 to 127), and its number of members, which is also
// the k of its key value: 31 for 33..63, 32 for 64..95 and 96..127, and 0 for 0..32, which
// are never shifted. Inline, since the block form asks for every byte of a file.
constexpr int class_low(int code)
{
    assert(code >= 0 && code <= 127);
    return code >= 96 ? 96 : code >= 64 ? 64 : 33;
}
constexpr int class_size(int code)
{
    assert(code >= 0 && code <= 127);
    return code >= 64 ? 32 : code >= 33 ? 31 : 0;
}

// `code` shifted by `key` within its class: forwards to encrypt, backwards to decrypt. The
// class is chosen from the incoming code alone and both wrap tests are made, lower first;
// with a key below the class size at most one of them applies. A code of no class comes back
// unchanged.
constexpr int shift_code(int code, TextMode mode, int key)
{
    const int size = class_size(code);
    if (size == 0)
        return code;
    assert(key >= 0 && key < size);
    const int low = class_low(code);
    int shifted = mode == TextMode::encrypt ? code + key : code - key;
    if (shifted < low)
        shifted += size;
    if (shifted > low + size - 1)
        shifted -= size;
    return shifted;
}

// One code (0 to 127) through the cipher: exactly one key value drawn for 33..127, none for
// 0..32.
int text_cipher(int code, TextMode mode, KeyStream& key_stream);

} // namespace vrlx
