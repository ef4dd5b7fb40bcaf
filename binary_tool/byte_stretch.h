// The binary cipher over a stretch for every pen at once: the key index of a byte is its
// offset in the file, so each pass's stream is jumped straight to it.
#pragma once

#include "core/tool/pen_list.h"
#include "engine/stretch_transform.h"

namespace vrlx {

class ByteStretchTransform : public StretchTransform {
public:
    explicit ByteStretchTransform(const PenList& pens) : m_pens(pens) {}

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;

private:
    PenList m_pens;
};

} // namespace vrlx
