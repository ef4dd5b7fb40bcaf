// What a run is: its format, which way it goes, how a pen typed for it becomes the pen it
// uses, the words its journal records it by, and the transform that applies all its pens.
#pragma once

#include "ciphers/stretch_transform.h"
#include "core/keys/pen_list.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vrlx {

// binary: VRLX, exclusive or, the same both ways; text: VRLXT, class shifts, E and D.
enum class CipherFormat { binary, text };
enum class Direction { encrypt, decrypt };

struct RunKind {
    CipherFormat format = CipherFormat::binary;
    // Ignored by the binary format, whose two ways are one operation.
    Direction direction = Direction::encrypt;

    // The legacy command that makes this run, "VRLX" or "VRLXT", and its mode word: "" for
    // VRLX, "E" or "D" for VRLXT. A journal names its run by these, so a run stopped under
    // one front end is finished by any other with the same words and pens.
    std::string_view tool() const;
    std::string_view mode() const;

    friend bool operator==(const RunKind& left, const RunKind& right)
    {
        return left.tool() == right.tool() && left.mode() == right.mode();
    }
};

// The run a journal's words name, if any.
std::optional<RunKind> run_kind_from_words(std::string_view tool, std::string_view mode);

// Stands in for every text-format pen whose magnitude is 0 or 1: e rounded to single
// precision (2.718282), fixed by its pattern so that every build agrees.
inline constexpr float kReplacementPen = std::bit_cast<float>(std::uint32_t{0x402DF854});

// The pen a run uses for `typed`: the binary format refuses (nullopt) any pen not greater
// than zero; the text format takes the magnitude, with kReplacementPen for 0 and 1.
std::optional<float> pen_for_run(CipherFormat format, float typed);

// The one transform of every pen of `pens` at once, in the run's format and way.
std::unique_ptr<StretchTransform> make_stretch_transform(RunKind kind, const PenList& pens);

} // namespace vrlx
