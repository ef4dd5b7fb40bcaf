// The fixed texts a tool is built with, and the banner both tools open with.
#pragma once

#include <span>
#include <string_view>

namespace vrlx {

class Console;

struct BuildIdentity {
    std::string_view control_code;
    std::string_view modified_date;
    std::string_view compiled_date;
    std::string_view recipient;
};

void print_banner(Console& console, const BuildIdentity& identity);
// Each text as one item with a line end, in order.
void print_lines(Console& console, std::span<const std::string_view> lines);

} // namespace vrlx
