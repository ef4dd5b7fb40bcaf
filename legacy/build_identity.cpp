// The two banner lines, printed item by item so the display's fit rule sees each part.
#include "legacy/build_identity.h"

#include "core/console/console.h"

namespace vrlx {

void print_banner(Console& console, const BuildIdentity& identity)
{
    console.print_text("Vorlix at your service. Control = ", LineEnd::without);
    console.print_text(identity.control_code, LineEnd::without);
    console.print_text(", modified ", LineEnd::without);
    console.print_text(identity.modified_date, LineEnd::with);
    console.print_text("Compiled ", LineEnd::without);
    console.print_text(identity.compiled_date, LineEnd::without);
    console.print_text(" expressly for ", LineEnd::without);
    console.print_text(identity.recipient, LineEnd::without);
    console.print_text(".", LineEnd::with);
}

void print_lines(Console& console, std::span<const std::string_view> lines)
{
    for (const std::string_view line : lines)
        console.print_text(line, LineEnd::with);
}

} // namespace vrlx
