// Nearness is the edit distance with swapped neighbours counting once, case ignored: a typo
// is a letter or two off, so a word farther than two from every command is not named as one.
#include "vorlix/command_suggestion.h"

#include "core/text/text_ops.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace vrlx {

namespace {

constexpr std::size_t kFarthestTypo = 2;

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kOtherToolsFlags{{
    {"-d", "decrypt"},
    {"--decrypt", "decrypt"},
    {"-e", "encrypt"},
    {"--encrypt", "encrypt"},
}};

std::size_t edit_distance(std::string_view a, std::string_view b)
{
    // Three rows of the table: two back for a swap of neighbours.
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        before = previous;
        previous = current;
    }
    return previous[b.size()];
}

std::string command_list(std::span<const std::string_view> commands)
{
    std::string list;
    for (std::size_t index = 0; index < commands.size(); ++index) {
        if (index > 0)
            list += index + 1 == commands.size() ? " and " : ", ";
        list += std::string(commands[index]);
    }
    return list;
}

} // namespace

std::optional<std::string> unknown_command_detail(const std::string& word, std::span<const std::string_view> commands)
{
    if (std::ranges::count(commands, word) > 0 || word == "--help" || word == "-h" || word == "--version")
        return std::nullopt;
    for (const auto& [flag, command] : kOtherToolsFlags) {
        if (word == flag)
            return "is no option of vorlix; to " + std::string(command) + ", use 'vorlix " + std::string(command) +
                   " FILE'";
    }
    // "--decrpyt" is a command with dashes before it.
    const std::string upper = text_upper(word.substr(std::min(word.find_first_not_of('-'), word.size())));
    const std::string_view* nearest = nullptr;
    std::size_t nearest_distance = kFarthestTypo + 1;
    for (const auto& command : commands) {
        const std::size_t distance = edit_distance(upper, text_upper(command));
        if (distance < nearest_distance) {
            nearest = &command;
            nearest_distance = distance;
        }
    }
    // A short form such as "enc" is farther than a typo but names one command all the same.
    if (nearest == nullptr && !upper.empty()) {
        const auto starting = [&](std::string_view command) { return text_upper(command).starts_with(upper); };
        if (std::ranges::count_if(commands, starting) == 1)
            nearest = &*std::ranges::find_if(commands, starting);
    }
    if (word.starts_with('-')) {
        if (nearest == nullptr)
            return "unknown option before the command; the commands are " + command_list(commands);
        return "unknown option; did you mean 'vorlix " + std::string(*nearest) + "'?";
    }
    if (nearest != nullptr)
        return "unknown command; did you mean 'vorlix " + std::string(*nearest) + "'?";
    std::string detail = "unknown command; the commands are " + command_list(commands);
    // A file name where the command belongs: show where it goes.
    if (word.find_first_of("./") != std::string::npos)
        detail += "; to decrypt this file: 'vorlix decrypt " + word + "'";
    return detail;
}

} // namespace vrlx
