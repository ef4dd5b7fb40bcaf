// The abort of a fuzz target.
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace vrlx::fuzz {

void require(bool holds, std::string_view what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

} // namespace vrlx::fuzz
