// Fixed-seed bytes of every value, so that a failure reproduces: as text for files and tool
// runs, or as a byte vector for the ciphers.
#pragma once

#include <cstddef>
#include <random>
#include <string>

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

} // namespace vrlx::testing
