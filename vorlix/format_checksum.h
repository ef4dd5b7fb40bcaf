// The checksums some file types carry of their own contents (gzip: the CRC-32 and length of
// what inflates; PNG: every chunk's CRC; ZIP: each entry's CRC-32), checked over a whole
// result fed piece by piece. A wrong pen cannot make them come out right, so where the type
// carries one it says for certain whether the pens were right; elsewhere only how the
// result reads can be judged.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vrlx {

enum class ChecksumState : std::uint8_t {
    none, // not such a type, or nothing of it complete enough to check
    verified, // every checksum met matched, and at least one was met
    failed, // a checksum did not match, or the structure it covers is broken
};

struct ChecksumOutcome {
    ChecksumState state = ChecksumState::none;
    std::string format{}; // "gzip", "PNG" or "ZIP" once the start told which
    std::string detail{}; // for a failure: what did not match
    // gzip: the bytes of deflate data that inflated without a fault, however it ended.
    std::uint64_t inflated_cleanly = 0;
};

class FormatChecksum {
public:
    FormatChecksum();
    ~FormatChecksum();
    FormatChecksum(const FormatChecksum&) = delete;
    FormatChecksum& operator=(const FormatChecksum&) = delete;

    // The result's bytes in order, from its first.
    void feed(std::span<const std::uint8_t> bytes);
    // Whether the start names a type with a checksum; known once 8 bytes were fed.
    bool applies() const;
    ChecksumOutcome finish();

    class Parser;

private:
    std::uint8_t m_start[8]{};
    std::size_t m_started = 0;
    std::unique_ptr<Parser> m_parser;
    bool m_decided = false;
};

// The whole of `result` checked at once.
ChecksumOutcome check_format_checksum(std::span<const std::uint8_t> result);

} // namespace vrlx
