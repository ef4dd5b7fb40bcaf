// What names a file itself, whatever path or stream reaches it: its device and inode.
#pragma once

#include <cstdint>

namespace vrlx {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

} // namespace vrlx
