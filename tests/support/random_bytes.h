// Fixed-seed bytes of every value, so that a failure reproduces: as text for files and tool
// runs, or as a byte vector for the ciphers; and bytes in runs of one kind, as text has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vrlx::testing {

template <typename Bytes = std::string>
Bytes random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(count, 0);
    for (auto& byte : bytes)
        byte = static_cast<typename Bytes::value_type>(generator() & 0xFF);
    return bytes;
}

// Runs of 1 to 40 bytes of one kind: control bytes, blanks, printable codes, or bytes with the
// eighth bit set, some of those printable once cut to 7 bits. The text cipher draws for some
// and not for others, and long runs fill whole vectors of either.
inline std::vector<std::uint8_t> mixed_text_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> run(1, 40);
    std::uniform_int_distribution<int> control(0, 31);
    std::uniform_int_distribution<int> printable(33, 127);
    std::uniform_int_distribution<int> high(128, 255);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        const int chosen = kind(generator);
        for (int i = run(generator); i > 0 && bytes.size() < count; --i) {
            const int value = chosen == 0   ? control(generator)
                              : chosen == 1 ? 32
                              : chosen == 2 ? printable(generator)
                                            : high(generator);
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return bytes;
}

} // namespace vrlx::testing
