// The tools' file names on this host: the legacy name rules (upper case, one drive C:, "\" or
// "/" between components, 8.3 components) and their lookup on a case-sensitive file system.
#pragma once

#include "core/failures/call_site.h"

#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

class FileSystem;

enum class NameStart { current_directory, root };

struct NameComponent {
    std::string fitted; // upper-cased and fitted to 8.3
    std::string typed; // upper-cased as typed: differs from `fitted` when the rule cut it
};

struct FileName {
    NameStart start = NameStart::current_directory;
    // "." is gone; ".." stays, to be resolved against the directory the name starts from.
    std::vector<NameComponent> components;
};

// Raises RunTimeFailure 52 for an empty name, 68 for a device or a drive other than C:,
// 64 for anything else the rules refuse. Trailing blanks do not belong to the name.
FileName parse_file_name(std::string_view name, CallSite site = CallSite::current());

enum class Presence { missing, found };

struct HostPath {
    std::string path;
    // When missing, `path` ends in the upper-cased name, ready to be created.
    Presence presence = Presence::missing;
};

// Looks each component of the name up in its directory: the one entry equal to it ignoring
// ASCII case. Refused with 64 rather than guessed: several such entries (case twins), even
// when one of them is spelt exactly so; and a component the 8.3 rule cut when an entry
// equal to it as typed exists, because the cut name would then mean a different file than
// the one the user sees. A missing directory is 76. One entry at a time is read.
HostPath find_host_path(FileSystem& file_system, const FileName& name, CallSite site = CallSite::current());

} // namespace vrlx
