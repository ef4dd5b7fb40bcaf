// The text format keeps 7 bits of every byte: a byte of 128 and above comes back as another
// byte, so vorlix refuses such input unless the loss was asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vrlx {

// Fed the input piece by piece; raises VorlixFailure naming the input and the offset of the
// first such byte.
class SevenBitCheck {
public:
    explicit SevenBitCheck(std::string name) : m_name(std::move(name)) {}

    void check(std::span<const std::uint8_t> bytes);

private:
    std::string m_name;
    std::uint64_t m_offset = 0;
};

} // namespace vrlx
