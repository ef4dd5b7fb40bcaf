// The fit rule that the display and redirected output share: whether an item is written where
// the line stands or after a line end.
#pragma once

#include <cstddef>

namespace vrlx {

inline constexpr std::size_t kLongestFittingItem = 255;

// `column` may lie past the end of the line (width + 1 after a glyph in the last column, more
// when redirected), so the room left can be zero or negative.
constexpr bool item_fits(std::size_t length, int column, int width)
{
    const long room = static_cast<long>(width) - column + 1;
    return length <= kLongestFittingItem && static_cast<long>(length) <= room;
}

} // namespace vrlx
