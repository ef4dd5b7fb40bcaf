// The text operations the tools cut their command line and file names with: byte strings of
// 0 to 32,767 bytes, positions counted from 1, a blank being the byte 32 alone. Only the
// operations the tools call are here.
#pragma once

#include "core/failures/call_site.h"

#include <string>
#include <string_view>

namespace vrlx {

using Text = std::string;

inline constexpr int kTextCapacity = 32767;

// Those that take a call site raise RunTimeFailure 5 on misuse (a negative count, a result
// beyond kTextCapacity), although the tools' own steps never misuse one.

// The position of the first t in s, or 0; an empty t in a non-empty s is found at 1.
int text_find(std::string_view s, std::string_view t);
Text text_left(std::string_view s, int n, CallSite site = CallSite::current());
Text text_right(std::string_view s, int n, CallSite site = CallSite::current());
Text text_trim_leading(std::string_view s);
Text text_trim_trailing(std::string_view s);
Text text_upper(std::string_view s);
int text_length(std::string_view s);
Text text_join(std::string_view a, std::string_view b, CallSite site = CallSite::current());
// Negative, 0 or positive: bytes compared as unsigned values, then the shorter is smaller.
// The text tool asks only for equality; the order is kept as part of the operation's
// contract all the same.
int text_compare(std::string_view a, std::string_view b);

} // namespace vrlx
