// Both directions of the binary format are the one exclusive or.
#include "vorlix/cipher_choice.h"

#include "binary_tool/byte_stretch.h"
#include "text_tool/text_stretch.h"

namespace vrlx {

std::unique_ptr<StretchTransform> make_stretch_transform(CipherFormat format, Direction direction, const PenList& pens)
{
    if (format == CipherFormat::binary)
        return std::make_unique<ByteStretchTransform>(pens);
    return std::make_unique<TextStretchTransform>(
        direction == Direction::encrypt ? TextMode::encrypt : TextMode::decrypt, pens);
}

} // namespace vrlx
