// The text operations.
#include "core/text/text_ops.h"

#include "core/failures/run_time_failure.h"

#include <algorithm>
#include <cstddef>

namespace vrlx {

namespace {

// Small operations on byte strings that return their results by value and keep no state, so they
// can be called in any order. Those given a call site check their arguments through require, which
// throws before anything is cut or joined.
constexpr char kBlank = ' ';

void require(bool condition, const CallSite& site)
{
    if (!condition)
        throw RunTimeFailure(kFailureIllegalFunctionCall, site);
}

std::size_t at_most(std::string_view s, int n)
{
    // The cast needs n to be 0 or more, so callers run require first; a negative n would become a
    // huge size and select the whole text.
    return std::min(s.size(), static_cast<std::size_t>(n));
}

} // namespace

int text_find(std::string_view s, std::string_view t)
{
    // Without this, an empty t would be found at offset 0 of an empty s and give 1.
    if (s.empty())
        return 0;
    const auto found = s.find(t);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

Text text_left(std::string_view s, int n, CallSite site)
{
    require(n >= 0, site);
    return Text(s.substr(0, at_most(s, n)));
}

Text text_right(std::string_view s, int n, CallSite site)
{
    require(n >= 0, site);
    // For "abcde" and n = 2 the cut starts at 5 - 2 = 3 and gives "de"; n = 9 is limited to 5 and
    // gives the whole text.
    return Text(s.substr(s.size() - at_most(s, n)));
}

Text text_trim_leading(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlank);
    return first == std::string_view::npos ? Text() : Text(s.substr(first));
}

Text text_trim_trailing(std::string_view s)
{
    const auto last = s.find_last_not_of(kBlank);
    return last == std::string_view::npos ? Text() : Text(s.substr(0, last + 1));
}

Text text_upper(std::string_view s)
{
    Text upper(s);
    for (auto& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

int text_length(std::string_view s)
{
    return static_cast<int>(s.size());
}

Text text_join(std::string_view a, std::string_view b, CallSite site)
{
    require(a.size() + b.size() <= static_cast<std::size_t>(kTextCapacity), site);
    Text joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    return joined;
}

int text_compare(std::string_view a, std::string_view b)
{
    // char_traits<char> compares as unsigned char, so bytes above 127 sort high.
    return a.compare(b);
}

} // namespace vrlx
