// Cuts the pen words off the rest of a command line one at a time, the way both tools read
// them: each word with the one blank that follows it.
#pragma once

#include "core/text/text_ops.h"

#include <string_view>

namespace vrlx {

class PenWords {
public:
    // `rest` is what follows the file name; it holds at least one word.
    explicit PenWords(std::string_view rest);

    // The next word and its blank, for read_number.
    Text next();
    bool done() const { return m_working.empty(); }

private:
    Text m_working; // always ends with a blank until it is empty
};

} // namespace vrlx
