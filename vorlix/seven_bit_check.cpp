// The offset is the first thing a person needs to see whether the file is what they meant.
#include "vorlix/seven_bit_check.h"

#include "vorlix/vorlix_failure.h"

#include <algorithm>

namespace vrlx {

void SevenBitCheck::check(std::span<const std::uint8_t> bytes)
{
    const auto high = std::ranges::find_if(bytes, [](std::uint8_t byte) { return byte >= 0x80; });
    if (high != bytes.end()) {
        const auto offset = m_offset + static_cast<std::uint64_t>(high - bytes.begin());
        throw VorlixFailure(kFailureEighthBit, m_name,
                            "holds bytes of 128 and above (the first at offset " + std::to_string(offset) +
                                "), which the text format cannot keep; without --text, or with --force to lose "
                                "their eighth bit");
    }
    m_offset += bytes.size();
}

} // namespace vrlx
