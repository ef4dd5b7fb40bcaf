// The picture of each byte value in the display's character set (code page 437), as UTF-8, so
// that a modern terminal shows what the text-mode display showed.
#pragma once

#include <cstdint>
#include <string_view>

namespace vrlx {

// One character of UTF-8 for every byte; 0 shows as a blank, as the display left it empty.
std::string_view cp437_picture(std::uint8_t byte);

} // namespace vrlx
