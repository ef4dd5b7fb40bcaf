// The cipher one code at a time, drawing its key value from the stream itself.
#include "text_tool/text_cipher.h"

namespace vrlx {

int text_cipher(int code, TextMode mode, KeyStream& key_stream)
{
    const int size = class_size(code);
    if (size == 0)
        return code;
    return shift_code(code, mode, key_stream.key_value(size));
}

} // namespace vrlx
