// Aligned allocation through the standard operator new, which fails by throwing.
#include "engine/stretch_buffer.h"

#include <cassert>
#include <new>

namespace vrlx {

StretchBuffer::StretchBuffer(std::size_t size)
    : m_size(size)
    , m_bytes(static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{kAlignment})))
{
    assert(size > 0);
}

void StretchBuffer::Release::operator()(std::uint8_t* bytes) const
{
    ::operator delete (bytes, std::align_val_t{kAlignment});
}

} // namespace vrlx
