// The text cipher over a stretch for every pen at once. The key index of a byte is the number
// of bytes before it that draw a key, the same in every pass, since a shift keeps each code in
// its class.
#pragma once

#include "core/tool/pen_list.h"
#include "engine/stretch_transform.h"
#include "text_tool/text_cipher.h"

namespace vrlx {

class TextStretchTransform : public StretchTransform {
public:
    TextStretchTransform(TextMode mode, const PenList& pens) : m_mode(mode), m_pens(pens) {}

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override;

private:
    TextMode m_mode;
    PenList m_pens;
};

} // namespace vrlx
