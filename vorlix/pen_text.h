// A pen typed to vorlix becomes exactly the single that the same word on a legacy command
// line becomes: read_number and to_single on the word with its blank, then the format's own
// rule (the binary format refuses a pen not above zero; the text format takes the magnitude
// and stands the replacement pen in for 0 and 1).
#pragma once

#include "ciphers/run_kind.h"

#include <string_view>

namespace vrlx {

// `line` is one line as typed or read from a pen file, without its line feed; `number`
// counts pens from 1, for the messages. Raises VorlixFailure for a pen the format refuses;
// the messages never repeat the pen, which is a secret.
float pen_from_text(std::string_view line, CipherFormat format, int number);

// The line without the blanks, tabs and carriage return around it, which no legacy command
// line would hand to the reader as part of the word.
std::string_view trimmed_pen_line(std::string_view line);

} // namespace vrlx
