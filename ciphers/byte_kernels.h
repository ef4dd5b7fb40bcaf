// The byte cipher's inner loops, compiled for every instruction set the library knows and
// chosen at run time for the CPU at hand; every choice gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vrlx {

// For `out.size()` successive key indices, the exclusive-or of every pen's key byte (k = 256)
// at that index; each pen is given by its state for the first index. One pen gives its own
// key bytes, and the exclusive-or of the pens' keys is what pass after pass applies.
void fold_byte_keys(std::span<const std::uint32_t> first_states, std::span<std::uint8_t> out);

// bytes[i] ^= keys[i].
void xor_keys(std::span<std::uint8_t> bytes, const std::uint8_t* keys);

// Pass after pass over `bytes` with keys drawn as they go, each pen from its state for the
// first byte, combined with the bytes as they are made.
void xor_with_drawn_keys(std::span<std::uint8_t> bytes, std::span<const std::uint32_t> first_states);

} // namespace vrlx
