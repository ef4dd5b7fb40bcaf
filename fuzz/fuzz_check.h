// What a fuzz target does when a property it checks does not hold: says which, then aborts,
// so that libFuzzer keeps the input that did it.
#pragma once

#include <string_view>

namespace vrlx::fuzz {

void require(bool holds, std::string_view what);

} // namespace vrlx::fuzz
