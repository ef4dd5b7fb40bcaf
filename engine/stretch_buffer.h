// The one buffer a sweep reads each stretch into, transforms and writes from. It starts on a
// page boundary, so the host copies whole pages in and out of its cache.
#pragma once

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

} // namespace vrlx
