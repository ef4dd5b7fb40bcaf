// The text tool's cipher rule: a 7-bit code is shifted cyclically within its character class,
// so encrypted text stays printable; control characters and the blank pass through untouched.
// The kernels shift by this rule and are held to it code by code.
#pragma once

#include <cassert>

namespace vrlx {

enum class TextMode { encrypt, decrypt };

// The first code of the class of `code` (0 to 127), and its number of members, which is also
// the k of its key value: 31 for 33..63, 32 for 64..95 and 96..127, and 0 for 0..32, which
// are never shifted and draw no key.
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

// The forward shift that undoes a forward shift by `key` in a class of `size` members: shifts
// within a class add up mod its size, so decrypting is encrypting by this.
constexpr int inverse_key(int key, int size)
{
    return key == 0 ? 0 : size - key;
}

} // namespace vrlx
