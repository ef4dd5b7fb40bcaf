// The one buffer a sweep reads each stretch into, transforms and writes from. It starts on a
// page boundary, so the host copies whole pages in and out of its cache.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vrlx {

class StretchBuffer {
public:
    // Larger than any page size in use, so the start is on a page boundary everywhere.
    static constexpr std::size_t kAlignment = std::size_t{64} << 10;

    explicit StretchBuffer(std::size_t size);

    std::span<std::uint8_t> first(std::size_t size) { return {m_bytes.get(), size}; }
    std::size_t size() const { return m_size; }

private:
    struct Release {
        void operator()(std::uint8_t* bytes) const;
    };
    std::size_t m_size;
    std::unique_ptr<std::uint8_t, Release> m_bytes;
};

// The stretches of `stretch` bytes a zone of `size` bytes is read in, the last perhaps short.
inline std::size_t stretches_in(std::uint64_t size, std::size_t stretch)
{
    return static_cast<std::size_t>((size + stretch - 1) / stretch);
}

// The piece of `scratch` that stretch `number` of a zone of `size` bytes fills.
inline std::span<std::uint8_t> stretch_of(StretchBuffer& scratch, std::uint64_t size, std::size_t stretch,
                                          std::size_t number)
{
    return scratch.first(static_cast<std::size_t>(std::min<std::uint64_t>(stretch, size - number * stretch)));
}

} // namespace vrlx
