// The legacy tools upper-case their command tail and hand each word to read_number with the
// one blank that followed it; the same is done here, so that even the forms that depend on
// case ("&h10", "1e5") and the type marks give the legacy single.
#include "vorlix/pen_text.h"

#include "core/failures/run_time_failure.h"
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "core/text/text_ops.h"
#include "vorlix/vorlix_failure.h"

#include <optional>
#include <string>

namespace vrlx {

namespace {

std::string pen_subject(int number)
{
    return "pen " + std::to_string(number);
}

} // namespace

std::string_view trimmed_pen_line(std::string_view line)
{
    constexpr std::string_view kAround = " \t\r";
    const auto first = line.find_first_not_of(kAround);
    if (first == std::string_view::npos)
        return {};
    const auto last = line.find_last_not_of(kAround);
    return line.substr(first, last - first + 1);
}

float pen_from_text(std::string_view line, CipherFormat format, int number)
{
    const std::string_view word = trimmed_pen_line(line);
    // On a legacy command line a blank would have made two pens of it.
    if (word.find(' ') != std::string_view::npos)
        throw VorlixFailure(kFailureBadPen, pen_subject(number), "has a blank inside; give one pen per line");

    float pen = 0.0f;
    try {
        pen = to_single(read_number(text_upper(std::string(word) + " ")));
    } catch (const RunTimeFailure& failure) {
        if (failure.number() == kFailureOverflow)
            throw VorlixFailure(kFailureOverflow, pen_subject(number),
                                "is beyond the range of a single-precision number (Overflow)");
        throw VorlixFailure(failure.number(), pen_subject(number),
                            "has a type mark (% or &) that its number does not fit (Type mismatch)");
    }

    const std::optional<float> used = pen_for_run(format, pen);
    if (!used)
        throw VorlixFailure(kFailureBadPen, pen_subject(number),
                            "is not a number greater than zero, which the binary format requires");
    return *used;
}

} // namespace vrlx
