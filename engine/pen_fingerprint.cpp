// The digest runs over the salt and the sorted bit patterns of the pens.
#include "engine/pen_fingerprint.h"

#include "core/keys/pen_list.h"

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace vrlx {

Salt fresh_salt()
{
    std::random_device source;
    Salt salt;
    for (std::size_t index = 0; index < salt.size(); index += 4) {
        // One draw fills four bytes, so the 16-byte salt takes four draws.
        const std::uint32_t value = source();
        for (std::size_t byte = 0; byte < 4; ++byte)
            salt[index + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
    }
    return salt;
}

PenFingerprint fingerprint_of(const PenList& pens, const Salt& salt)
{
    std::vector<std::uint32_t> patterns;
    for (const float pen : pens.pens())
        patterns.push_back(std::bit_cast<std::uint32_t>(pen));
    // Sorting gives the same pens in another order the same digest; a pen listed twice still
    // counts twice.
    std::ranges::sort(patterns);
    std::vector<std::uint8_t> input(salt.begin(), salt.end());
    for (const std::uint32_t pattern : patterns) {
        // Low byte first whatever the host's byte order: the pen 1.0, 0x3F800000, goes in as 00 00
        // 80 3F.
        for (int shift = 0; shift < 32; shift += 8)
            input.push_back(static_cast<std::uint8_t>(pattern >> shift));
    }
    return {.salt = salt, .digest = wide_digest_of(input)};
}

} // namespace vrlx
