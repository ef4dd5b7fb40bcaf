// Up to ten pens in command-line order, each a single-precision value.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>

namespace vrlx {

class PenList {
public:
    static constexpr int kCapacity = 10;

    void add(float pen)
    {
        assert(m_count < kCapacity);
        m_pens[static_cast<std::size_t>(m_count)] = pen;
        ++m_count;
    }
    std::int16_t count() const { return m_count; }
    std::span<const float> pens() const { return {m_pens.data(), static_cast<std::size_t>(m_count)}; }

private:
    std::array<float, kCapacity> m_pens{};
    std::int16_t m_count = 0;
};

} // namespace vrlx
