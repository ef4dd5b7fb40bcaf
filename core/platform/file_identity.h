// What names a file itself, whatever path or stream reaches it: its device and inode; and a
// file as a check found it, by that identity.
#pragma once

#include <cstdint>
#include <string>

namespace vrlx {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file as an open found it: where on the host, and which file that was.
struct FoundFile {
    std::string host_path;
    FileIdentity identity;
};

} // namespace vrlx
