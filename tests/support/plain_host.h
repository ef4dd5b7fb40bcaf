// What the in-memory file systems answer for the host's extras: no links to resolve, no
// extended attributes, and root as the one user.
#pragma once

#include "core/platform/file_system.h"

namespace vrlx::testing {

class PlainHost : public FileSystem {
public:
    FileStatus entry_status(const std::string& path) override
    {
        const OpenResult opened = open(path, {.links = FileLinks::no_follow});
        if (opened.error != FileError::none)
            return {.kind = FileKind::other, .error = opened.error};
        FileStatus found = status(opened.handle);
        close(opened.handle);
        return found;
    }
    RealPath resolve(const std::string& path) override { return {.path = path}; }
    AttributeResult read_attribute(int, const std::string&) override
    {
        return {.value = {}, .error = FileError::unsupported};
    }
    FileError write_attribute(int, const std::string&, std::string_view) override { return FileError::unsupported; }
    FileError remove_attribute(int, const std::string&) override { return FileError::unsupported; }
    std::uint32_t caller_user() override { return 0; }
    std::string user_name(std::uint32_t) override { return "root"; }
};

} // namespace vrlx::testing
