// The model, in the plainest arithmetic that is still exact.
#include "tests/support/cipher_reference.h"

#include <bit>

namespace vrlx::testing {

namespace {

// skip() squares numbers of up to 48 bits, which gives up to 96 bits and would overflow 64.
__extension__ using Wide = unsigned __int128;

constexpr std::uint64_t kModulus = 16777216; // 2^24
constexpr std::uint64_t kMultiplier = 16598013;
constexpr std::uint64_t kIncrement = 12820163;

// Square and multiply: exponent 5, binary 101, multiplies in base^1 and base^4. Exponent 0 gives 1
// % modulus.
Wide power_mod(Wide base, std::uint64_t exponent, Wide modulus)
{
    Wide result = 1 % modulus;
    for (base %= modulus; exponent != 0; exponent >>= 1) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
    }
    return result;
}

} // namespace

ReferenceKeyStream::ReferenceKeyStream(float pen)
{
    // Setting the sign bit makes a pen and its negative give the same stream. For 5.0 the pattern
    // 0x40A00000 becomes 0xC0A00000; the top byte 0xC0 is added to the low three, giving 0xA000C0.
    // A carry out of the third byte is dropped.
    const std::uint32_t negated = std::bit_cast<std::uint32_t>(pen) | 0x80000000u;
    unsigned carry = negated >> 24;
    for (int byte = 0; byte < 3; ++byte) {
        const unsigned sum = ((negated >> (8 * byte)) & 0xFF) + carry;
        m_state |= static_cast<std::uint64_t>(sum & 0xFF) << (8 * byte);
        carry = sum >> 8;
    }
    step(); // the seeding's own draw, which no byte uses
}

ReferenceKeyStream ReferenceKeyStream::from_state(std::uint32_t state)
{
    ReferenceKeyStream stream;
    stream.m_state = state % kModulus;
    return stream;
}

void ReferenceKeyStream::step()
{
    // State and multiplier are both below 2^24, so the product stays below 2^48 and 64 bits hold
    // it exactly.
    m_state = (m_state * kMultiplier + kIncrement) % kModulus;
}

void ReferenceKeyStream::skip(std::uint64_t draws)
{
    // n steps: a^n s + c (a^n - 1) / (a - 1). The quotient is exact when a^n is taken mod
    // (a - 1) * 2^24, and then right mod 2^24.
    const Wide modulus = Wide{kMultiplier - 1} * kModulus;
    const Wide power = power_mod(kMultiplier, draws, modulus);
    // a^n leaves 1 when divided by a - 1, so the division has no remainder. No draws give power 1
    // and series 0, which keeps the state; one draw gives series 1, the same as step().
    const Wide series = (power + modulus - 1) % modulus / (kMultiplier - 1);
    m_state = static_cast<std::uint64_t>((power % kModulus * m_state + kIncrement * series) % kModulus);
}

int ReferenceKeyStream::next_key(int k)
{
    step();
    // The key lies in 0 to k - 1: state 8388608, half the modulus, gives 128 for k = 256.
    return static_cast<int>(static_cast<std::uint64_t>(k) * m_state / kModulus);
}

std::uint8_t reference_byte_cipher(std::uint8_t byte, ReferenceKeyStream& stream)
{
    return static_cast<std::uint8_t>(byte ^ stream.next_key(256));
}

std::uint8_t reference_text_cipher(std::uint8_t byte, TextMode mode, ReferenceKeyStream& stream)
{
    const int code = byte % 128;
    // Such codes return before any key is drawn, so they do not move the stream.
    if (code <= 32)
        return static_cast<std::uint8_t>(code);
    const int low = code < 64 ? 33 : code < 96 ? 64 : 96;
    const int size = low == 33 ? 31 : 32;
    const int key = stream.next_key(size);
    // Decryption adds what is missing to a full turn. With key 5, code 65 becomes 64 + (1 + 5) %
    // 32 = 70, and back, 64 + (6 + 27) % 32 = 65.
    const int step = mode == TextMode::encrypt ? key : size - key;
    return static_cast<std::uint8_t>(low + (code - low + step) % size);
}

void reference_byte_passes(std::span<std::uint8_t> bytes, std::span<const float> pens, std::uint64_t key_index)
{
    for (const float pen : pens) {
        ReferenceKeyStream stream(pen);
        stream.skip(key_index);
        for (auto& byte : bytes)
            byte = reference_byte_cipher(byte, stream);
    }
}

std::uint64_t reference_text_passes(std::span<std::uint8_t> bytes, std::span<const float> pens, TextMode mode,
                                    std::uint64_t key_index)
{
    // Counted once, before the passes: a code above 32 stays within its own range, so each pass
    // draws equally often.
    std::uint64_t drawing = 0;
    for (const std::uint8_t byte : bytes)
        drawing += byte % 128 > 32;
    for (const float pen : pens) {
        ReferenceKeyStream stream(pen);
        stream.skip(key_index);
        for (auto& byte : bytes)
            byte = reference_text_cipher(byte, mode, stream);
    }
    return key_index + drawing;
}

} // namespace vrlx::testing
