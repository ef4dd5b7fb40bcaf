// New files through the POSIX calls: O_TMPFILE linked into place, O_EXCL creation held by
// flock, renameat2 without replacing (link and unlink where the file system lacks it), fsync
// of a directory, and readlink to follow a link.
#pragma once

#include "core/platform/output_files.h"

namespace vrlx {

class PosixOutputFiles final : public OutputFiles {
public:
    CreateResult create_exclusive(const std::string& path, std::uint32_t permissions) override;
    CreateResult create_unnamed(const std::string& directory, std::uint32_t permissions) override;
    RenameResult link_into_place(int handle, const std::string& path) override;
    bool remove_abandoned(const std::string& path) override;
    FileError set_permissions(int handle, std::uint32_t permissions) override;
    FileError write_all(int handle, std::span<const std::uint8_t> bytes) override;
    FileError synchronise(int handle) override;
    FileError close(int handle) override;
    RenameResult rename(const std::string& from, const std::string& to, Replacing replacing) override;
    FileError remove(const std::string& path) override;
    FileError synchronise_directory(const std::string& path) override;
    PathStatus status(const std::string& path) override;
    ResolvedPath resolve_links(const std::string& path) override;
    OpenResult open_existing_for_writing(const std::string& path) override;
};

} // namespace vrlx
