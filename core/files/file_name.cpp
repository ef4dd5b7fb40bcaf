// The name rules and the lookup of a name in the host's directories.
#include "core/files/file_name.h"

#include "core/failures/run_time_failure.h"
#include "core/files/file_failure.h"
#include "core/platform/file_system.h"
#include "core/text/text_ops.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vrlx {

namespace {

// Turns a typed name into a host path in two stages. parse_file_name checks and splits the text
// without touching the disk. find_host_path then drops each ".." and walks from the root, reading
// one directory for each remaining component of the name. Components carry both their typed and
// their fitted spelling, because the lookup needs both to notice that a cut made the name
// ambiguous. Nothing is kept between calls, and a refusal leaves as RunTimeFailure with the
// caller's site.
constexpr std::size_t kLongestName = 129;
constexpr std::size_t kLongestBase = 8;
constexpr std::size_t kLongestExtension = 3;
constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?";
// Compared as prefixes of the upper-cased name, colon included: "COM1:X" is refused, while "COM1"
// passes as an ordinary file name.
constexpr std::array<std::string_view, 9> kDevices{
    "KYBD:", "SCRN:", "CONS:", "COM1:", "COM2:", "LPT1:", "LPT2:", "LPT3:", "PIPE:"};

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

bool is_forbidden(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and so refused
    // as control characters.
    return static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos;
}

// A ninth character before the point gets a point put in front of it, so a long base with
// an extension of its own ends up with a second point.
std::string fitted_component(std::string component, const CallSite& site)
{
    auto point = component.find('.');
    if (point == std::string::npos && component.size() > kLongestBase) {
        // "LONGFILENAME" becomes "LONGFILE.NAME" here and "LONGFILE.NAM" after the cut below.
        component.insert(kLongestBase, 1, '.');
        point = kLongestBase;
    }
    if (point == std::string::npos)
        return component;
    // Only the extension is ever cut: "LONGFILENAME.TXT", with its point at index 12, is refused,
    // and so is "A.B.C".
    if (point > kLongestBase || component.find('.', point + 1) != std::string::npos)
        throw RunTimeFailure(kFailureBadFileName, site);
    // The minimum keeps resize from padding a short extension with zero bytes; "NOTES.TEXT" is cut
    // to nine characters, "NOTES.TEX".
    component.resize(std::min(component.size(), point + 1 + kLongestExtension));
    return component;
}

// What follows the drive, after the device and drive checks.
std::string_view without_drive(std::string_view name, const CallSite& site)
{
    for (const auto device : kDevices) {
        if (name.starts_with(device))
            throw RunTimeFailure(kFailureDeviceUnavailable, site);
    }
    if (name.size() >= 2 && name[1] == ':' && name[0] >= 'A' && name[0] <= 'Z') {
        if (name[0] != 'C')
            throw RunTimeFailure(kFailureDeviceUnavailable, site);
        // What remains may lack a leading separator, so "C:DIR" starts from the current directory
        // just as "DIR" does.
        return name.substr(2);
    }
    return name;
}

char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only a to z fold, as text_upper folds them; `upper` is already upper-cased.
bool equal_ignoring_case(std::string_view entry, std::string_view upper)
{
    return entry.size() == upper.size() &&
           std::ranges::equal(entry, upper, [](char a, char b) { return ascii_upper(a) == b; });
}

std::string joined_path(const std::string& directory, std::string_view entry)
{
    // The root already ends in the separator; joining it unchanged would give "//ENTRY".
    std::string path = directory == "/" ? std::string() : directory;
    path.push_back('/');
    path.append(entry);
    return path;
}

// What one pass over a directory tells about a component.
struct Matches {
    std::string entry; // the first entry equal to the component ignoring case
    int count = 0;
    bool uncut_present = false;
};

// The pass does not stop at the first hit, since a later entry may be a case twin or the uncut
// name.
Matches matches_in(FileSystem& file_system, const std::string& directory, const NameComponent& component,
                   const CallSite& site)
{
    Matches matches;
    const bool cut = component.typed != component.fitted;
    const FileError error = file_system.for_each_entry(directory, [&](std::string_view entry) {
        // The count grows with each match, but the entry is stored only while the old count is
        // zero, so the first one stays.
        if (equal_ignoring_case(entry, component.fitted) && matches.count++ == 0)
            matches.entry = entry;
        if (cut && equal_ignoring_case(entry, component.typed))
            matches.uncut_present = true;
    });
    // An error discards whatever the pass had matched so far, because a partial listing cannot
    // rule out a twin.
    if (error != FileError::none)
        throw RunTimeFailure(failure_for_error(error, FileOperation::find_directory), site);
    return matches;
}

struct Step {
    NameComponent component;
    // Tells a spelling taken from the host, used as it stands, from one that must still be looked
    // up.
    enum class Origin { current_directory, name } origin;
};

// Each ".." removes the step before it as text, before any lookup: in "NODIR\..\A.DAT" the
// directory NODIR is never searched for. At the root there is nothing to remove and ".." has no
// effect.
std::vector<Step> resolved_steps(FileSystem& file_system, const FileName& name, const CallSite& site)
{
    std::vector<Step> steps;
    if (name.start == NameStart::current_directory) {
        const auto current = file_system.current_directory();
        if (current.error != FileError::none)
            throw RunTimeFailure(failure_for_error(current.error, FileOperation::find_directory), site);
        std::size_t begin = 0;
        while (begin < current.path.size()) {
            auto end = current.path.find('/', begin);
            if (end == std::string::npos)
                end = current.path.size();
            // Skips the empty piece before the leading "/", so "/srv/data" gives two steps.
            if (end > begin) {
                std::string entry = current.path.substr(begin, end - begin);
                steps.push_back({{entry, entry}, Step::Origin::current_directory});
            }
            begin = end + 1;
        }
    }
    for (const auto& component : name.components) {
        if (component.fitted != "..")
            steps.push_back({component, Step::Origin::name});
        else if (!steps.empty())
            steps.pop_back();
    }
    return steps;
}

} // namespace

FileName parse_file_name(std::string_view name, CallSite site)
{
    const Text upper = text_upper(text_trim_trailing(name));
    if (upper.empty())
        throw RunTimeFailure(kFailureBadFileNameOrNumber, site);
    // Runs before the forbidden characters are tested, because the colon of "C:" is one of them
    // and a device must raise its own failure. The result is a view into `upper`, which has to
    // outlive it.
    std::string_view rest = without_drive(upper, site);
    // The length counts the drive as well, but not the trailing blanks.
    if (upper.size() > kLongestName || std::ranges::any_of(rest, is_forbidden))
        throw RunTimeFailure(kFailureBadFileName, site);

    FileName parsed;
    if (!rest.empty() && is_separator(rest.front())) {
        parsed.start = NameStart::root;
        rest.remove_prefix(1);
    }
    // Every component must be there: "C:", "DIR\" and "A\\B" name no file.
    while (true) {
        const auto* const end = std::ranges::find_if(rest, is_separator);
        const std::string component(rest.begin(), end);
        if (component.empty())
            throw RunTimeFailure(kFailureBadFileName, site);
        // ".." must bypass the 8.3 fitting, which would refuse its second point.
        if (component == "..")
            parsed.components.push_back({component, component});
        else if (component != ".")
            parsed.components.push_back({fitted_component(component, site), component});
        if (end == rest.end())
            break;
        rest = rest.substr(static_cast<std::size_t>(end - rest.begin()) + 1);
    }
    return parsed;
}

HostPath find_host_path(FileSystem& file_system, const FileName& name, CallSite site)
{
    const auto steps = resolved_steps(file_system, name, site);
    std::string path = "/";
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto& step = steps[index];
        if (step.origin == Step::Origin::current_directory) {
            // Joined without a lookup, so long names or case twins above the current directory do
            // not matter.
            path = joined_path(path, step.component.fitted);
            continue;
        }
        const auto matches = matches_in(file_system, path, step.component, site);
        // Tested before the single match is accepted: a cut name can have exactly one match and
        // still be ambiguous.
        if (matches.uncut_present || matches.count > 1)
            throw RunTimeFailure(kFailureBadFileName, site);
        if (matches.count == 1) {
            // Continues with the spelling found on disk, which a case-sensitive file system needs.
            path = joined_path(path, matches.entry);
            continue;
        }
        // Only the last component may be missing; a gap earlier means a directory is absent.
        if (index + 1 < steps.size())
            throw RunTimeFailure(kFailurePathNotFound, site);
        return {joined_path(path, step.component.fitted), Presence::missing};
    }
    // Also reached with no steps at all: "\.." yields "/" as found. Found does not tell a file
    // from a directory.
    return {path, Presence::found};
}

} // namespace vrlx
