// The data file, opened under a file number, read and written at 1-based positions.
#pragma once

#include "core/failures/call_site.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vrlx {

class FileSystem;

class BlockFile {
public:
    explicit BlockFile(FileSystem& file_system);
    ~BlockFile(); // closes quietly
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    // Every operation raises RunTimeFailure on a problem, naming `site` as the caller.
    void open_input(std::string_view name, int number, CallSite site = CallSite::current());
    void open_binary(std::string_view name, int number, CallSite site = CallSite::current());
    std::uint64_t length(int number, CallSite site = CallSite::current());
    // Bytes past the end of the file read as zero.
    void read_at(int number, std::int64_t position, std::span<std::uint8_t> buffer,
                 CallSite site = CallSite::current());
    void write_at(int number, std::int64_t position, std::span<const std::uint8_t> bytes,
                  CallSite site = CallSite::current());
    // Flushes what was written to stable storage, then closes every file.
    void close_all(CallSite site = CallSite::current());
    // For the end after a failure: closes everything, reports nothing.
    void close_all_quietly() noexcept;

private:
    class Implementation;
    std::unique_ptr<Implementation> m_implementation;
};

} // namespace vrlx
