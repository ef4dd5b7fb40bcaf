// The legacy tools' names of the failure numbers ("File not found"). Their failure report
// prints them, and vorlix gives them for a failure that has no words of its own, which is
// why they stay below every front end.
#pragma once

#include <string_view>

namespace vrlx {

// "Unprintable error" for a number without a message of its own.
std::string_view failure_message(int number) noexcept;

} // namespace vrlx
