// The words are the legacy tools' own command names, so journals written before vorlix
// existed keep naming their runs.
#include "ciphers/run_kind.h"

#include "ciphers/byte_stretch.h"
#include "ciphers/text_stretch.h"

namespace vrlx {

std::string_view RunKind::tool() const
{
    return format == CipherFormat::binary ? "VRLX" : "VRLXT";
}

std::string_view RunKind::mode() const
{
    if (format == CipherFormat::binary)
        return "";
    return direction == Direction::encrypt ? "E" : "D";
}

std::optional<RunKind> run_kind_from_words(std::string_view tool, std::string_view mode)
{
    for (const RunKind kind :
         {RunKind{CipherFormat::binary, Direction::encrypt}, RunKind{CipherFormat::text, Direction::encrypt},
          RunKind{CipherFormat::text, Direction::decrypt}}) {
        if (kind.tool() == tool && kind.mode() == mode)
            return kind;
    }
    return std::nullopt;
}

std::optional<float> pen_for_run(CipherFormat format, float typed)
{
    if (format == CipherFormat::binary) {
        if (!(typed > 0.0f))
            return std::nullopt;
        return typed;
    }
    // Only the sign bit changes, so a NaN keeps its payload as the legacy tool kept it.
    const float magnitude = std::bit_cast<float>(std::bit_cast<std::uint32_t>(typed) & 0x7FFFFFFFu);
    return magnitude == 0.0f || magnitude == 1.0f ? kReplacementPen : magnitude;
}

std::unique_ptr<StretchTransform> make_stretch_transform(RunKind kind, const PenList& pens)
{
    if (kind.format == CipherFormat::binary)
        return std::make_unique<ByteStretchTransform>(pens);
    return std::make_unique<TextStretchTransform>(
        kind.direction == Direction::encrypt ? TextMode::encrypt : TextMode::decrypt, pens);
}

} // namespace vrlx
