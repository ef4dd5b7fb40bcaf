// What to say when the first word of a command line is not a command: the word itself, the
// command it was most likely meant to be, and for the flags of other encryption tools the
// command that does their work.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrlx {

// A usage failure for `word`, or nothing when it is a command or an option vorlix takes
// before one (--help, -h, --version).
std::optional<std::string> unknown_command_detail(const std::string& word, std::span<const std::string_view> commands);

} // namespace vrlx
