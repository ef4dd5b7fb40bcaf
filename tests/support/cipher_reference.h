// The tests' own model of the generator and of both ciphers, one byte at a time, written from
// the rules alone and sharing no code with the tools: the seed is added byte by byte with its
// carries, a jump is the closed form of the geometric series, a key is a 64-bit product.
#pragma once

#include "ciphers/text_cipher.h"

#include <cstdint>
#include <span>

namespace vrlx::testing {

class ReferenceKeyStream {
public:
    // The stream of a pass with `pen`, with the seeding's own draw already made, so that the
    // next key is the pass's key number 0.
    explicit ReferenceKeyStream(float pen);
    static ReferenceKeyStream from_state(std::uint32_t state);

    // On by `draws` draws at once.
    void skip(std::uint64_t draws);
    // floor(k * next state / 2^24).
    int next_key(int k);

    std::uint32_t state() const { return static_cast<std::uint32_t>(m_state); }

private:
    ReferenceKeyStream() = default;
    void step();

    std::uint64_t m_state = 0;
};

// Each cipher on one byte, drawing from `stream` as the tools do.
std::uint8_t reference_byte_cipher(std::uint8_t byte, ReferenceKeyStream& stream);
std::uint8_t reference_text_cipher(std::uint8_t byte, TextMode mode, ReferenceKeyStream& stream);

// Pass after pass over `bytes`, one pen after another, as over a stretch of a file whose first
// key index is `key_index`; the text form returns the key index after the stretch.
void reference_byte_passes(std::span<std::uint8_t> bytes, std::span<const float> pens, std::uint64_t key_index = 0);
std::uint64_t reference_text_passes(std::span<std::uint8_t> bytes, std::span<const float> pens, TextMode mode,
                                    std::uint64_t key_index = 0);

} // namespace vrlx::testing
