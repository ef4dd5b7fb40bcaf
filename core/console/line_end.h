// Whether a printed item ends its line: the one console type that the tools' routines and the
// console's own parts all name, in a header of its own so that naming it brings in nothing else.
#pragma once

namespace vrlx {

enum class LineEnd { without, with };

} // namespace vrlx
