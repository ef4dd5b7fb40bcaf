// The text cipher's inner loops, compiled for every instruction set the library knows and
// chosen at run time for the CPU at hand; every choice gives the same bytes.
#pragma once

#include "ciphers/text_cipher.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vrlx {

// Keys past the last one a shift uses that it may read (and ignore).
constexpr std::size_t kKeyReadSlack = 64;

// The bytes whose 7-bit code is 33 to 127, which draw a key.
std::size_t count_drawing(std::span<const std::uint8_t> bytes);

// For `count` successive key indices: the sum of every pen's key value for k = 31 mod 31 into
// keys31, and for k = 32 mod 32 into keys32, as the forward shifts they make (for decrypting,
// the shifts that undo those); each pen is given by its state for the first index. The code
// at a key index stays in its class in every pass, so this is what pass after pass applies.
void fold_text_keys(std::span<const std::uint32_t> first_states, TextMode mode, std::uint8_t* keys31,
                    std::uint8_t* keys32, std::size_t count);

// Cuts every byte to 7 bits and shifts each code of 33 to 127 forwards within its class by the
// next key in order, from keys31 for the first class and keys32 for the other two; returns the
// number of keys used. Reads up to kKeyReadSlack keys past the last used.
std::size_t shift_forwards(std::span<std::uint8_t> bytes, const std::uint8_t* keys31, const std::uint8_t* keys32);

// Pass after pass over `bytes` with keys drawn as they go, each pen from its state for the
// first drawing byte, in pieces that stay in the first-level cache; returns the keys drawn.
std::uint64_t shift_with_drawn_keys(std::span<std::uint8_t> bytes, TextMode mode,
                                    std::span<const std::uint32_t> first_states);

} // namespace vrlx
