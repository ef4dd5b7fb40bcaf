// The bytes of one INPUT, read front to back: a regular file, or standard input for "-".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vrlx {

class FileSystem;
class Interruption;
class StandardStreams;

// Whether a file with an unfinished in-place run beside it is refused, or read all the same
// by a caller that asks has_unfinished_run() and lets the rewrite decide.
enum class UnfinishedRun { refused, allowed };

class InputSource {
public:
    // Raises VorlixFailure when the file cannot be opened or is no regular file, is being
    // rewritten in place, or has an unfinished in-place run and `unfinished` refuses it. A
    // file (standard input's too) stays locked against a rewrite in place while this lives.
    InputSource(const std::string& name, FileSystem& file_system, StandardStreams& streams, Interruption& interruption,
                UnfinishedRun unfinished = UnfinishedRun::refused);
    ~InputSource();
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // Fills as much of `buffer` as the input has; 0 only at its end.
    std::size_t read(std::span<std::uint8_t> buffer);
    // Unknown for standard input.
    std::optional<std::uint64_t> size() const { return m_size; }
    // The name for messages: the file's, or "standard input".
    const std::string& name() const { return m_name; }
    bool has_unfinished_run() const { return m_unfinished_run; }

private:
    void take_shared_lock(int handle);
    void check_unfinished_run(const std::string& path, int handle, UnfinishedRun unfinished);

    std::string m_name;
    FileSystem& m_file_system;
    StandardStreams& m_streams;
    Interruption& m_interruption;
    int m_handle = -1;
    std::int64_t m_offset = 0;
    std::optional<std::uint64_t> m_size;
    bool m_unfinished_run = false;
};

inline constexpr std::string_view kStandardInputArgument = "-";

} // namespace vrlx
