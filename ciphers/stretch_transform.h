// What the engine applies to each stretch of the file: every pass at once. A stretch is
// transformed as pass after pass over the whole file would transform those bytes, given the
// key index of its first byte, which is the same in every pass: for the binary cipher the
// byte's offset in the file, for the text cipher the number of bytes before it that draw a
// key (those whose 7-bit code is 33 to 127; a shift keeps a code in its class, so every pass
// draws at the same positions).
#pragma once

#include <cstdint>
#include <span>

namespace vrlx {

class StretchTransform {
public:
    virtual ~StretchTransform() = default;
    // Transforms `bytes` in place for every pass and returns the key index after them.
    // Stretches may come in any order, and from several threads at once; each is given its
    // own key index.
    virtual std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) = 0;
    // The number of key indices `bytes` use, which transform() would add to the key index,
    // so that the stretches after them can be given theirs before these are transformed.
    virtual std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const = 0;
    // True when every byte uses one key index, so keys_in() is the length and need not look.
    virtual bool key_per_byte() const { return false; }
    // A run of about `bytes` bytes is to come, before its first stretch: a transform may get
    // ready for it (build its tables) in the background meanwhile.
    virtual void expect(std::uint64_t /*bytes*/) {}
};

} // namespace vrlx
