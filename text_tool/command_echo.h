// The echo of the command tail, with the pens (the user's secret) masked.
#pragma once

#include <string>
#include <string_view>

namespace vrlx {

// The mode word and the file name stand as they are; every other byte of the third and later
// words becomes "*", and blanks stay, so the echo keeps the shape of what was typed.
std::string mask_pens(std::string_view command_tail);

} // namespace vrlx
