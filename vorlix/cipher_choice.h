// Which of the two legacy formats a run works in and which way, and the stretch transform
// that applies every pen of a list in that format.
#pragma once

#include "core/tool/pen_list.h"
#include "engine/stretch_transform.h"

#include <memory>

namespace vrlx {

// binary: VRLX, exclusive or, the same both ways; text: VRLXT, class shifts, E and D.
enum class CipherFormat { binary, text };
enum class Direction { encrypt, decrypt };

std::unique_ptr<StretchTransform> make_stretch_transform(CipherFormat format, Direction direction, const PenList& pens);

} // namespace vrlx
