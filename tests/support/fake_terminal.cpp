// The recording terminal.
#include "tests/support/fake_terminal.h"

namespace vrlx::testing {

void FakeTerminal::write_output(std::string_view bytes)
{
    if (output_broken)
        return;
    (diverted ? error_output : output).append(bytes);
}

} // namespace vrlx::testing
