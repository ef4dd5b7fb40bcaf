// A file system whose power can fail, over the in-memory one. For every file it keeps what is
// on stable storage and which 512-byte sectors were written since the file was last
// synchronised; for every entry made or removed, whether its directory has been synchronised
// since. The n-th write or synchronisation (a creation or a removal counts as a write of the
// directory) is the last that happens: every later call fails with an I/O error and changes
// nothing. after_power_failure() gives what the next start finds: each sector written since
// its file's last synchronisation kept or lost at random, each entry made or removed since
// its directory's last synchronisation likewise, with a fixed seed. A kill is the same stop
// without the loss: restart() lets the next run go on over the cache as it stands.
#pragma once

#include "core/platform/file_system.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/plain_host.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vrlx::testing {

class CrashingFileSystem final : public PlainHost {
public:
    static constexpr std::size_t kSectorSize = 512;

    // What `disk` holds counts as stable.
    explicit CrashingFileSystem(FakeFileSystem disk);

    // 0: the power never fails. Counted from the first event.
    void fail_power_after(int events) { m_fail_after = events; }
    // As after the run was killed, rather than the power lost: nothing of the cache is lost,
    // and the next run goes on over it with the same stable state.
    void restart();
    int events() const { return m_events; }
    bool power_failed() const { return m_failed; }
    // The files as running programs see them.
    const FakeFileSystem& cache() const { return m_cache; }
    FakeFileSystem after_power_failure(unsigned seed) const;

    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override;
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    FileStatus status(int handle) override;
    FileError lock_exclusive(int handle) override;
    FileError lock_shared(int handle) override;
    FileError synchronise(int handle) override;
    FileError synchronise_data(int handle) override { return synchronise(handle); }
    FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) override;
    FileError close(int handle) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override;
    FileError remove(const std::string& path) override;
    FileError synchronise_directory(const std::string& path) override;

private:
    struct File {
        std::vector<std::uint8_t> stable;
        bool stable_entry = false;
        bool entry = true; // as the cache has it
        std::set<std::uint64_t> unsynchronised_sectors;
        std::vector<std::uint8_t> removed_contents; // what the cache held when it went
    };

    // Counts a write or synchronisation; false once the power has failed before it.
    bool event();
    const std::string* path_of(int handle) const;
    static std::string parent_of(const std::string& path);

    FakeFileSystem m_cache;
    std::map<std::string, File> m_files;
    std::map<int, std::string> m_handles;
    int m_fail_after = 0;
    int m_events = 0;
    bool m_failed = false;
};

} // namespace vrlx::testing
