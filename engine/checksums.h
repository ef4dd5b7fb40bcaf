// The checksums of the crash protocol: one per 512-byte sector of a stretch as it was, and one
// over a whole zone as it was rewritten. Fast and well distributed, not secret.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct XXH3_state_s;

namespace vrlx {

// The unit a disk writes whole: after a power failure each sector holds its old bytes or its
// new ones, never a mixture. The crash protocol rests on it.
inline constexpr std::size_t kSectorSize = 512;

constexpr std::size_t sectors_in(std::uint64_t size)
{
    return static_cast<std::size_t>((size + kSectorSize - 1) / kSectorSize);
}

std::uint64_t digest_of(std::span<const std::uint8_t> bytes);

// digest_of bytes handed over in pieces, each while it is still in the caches.
class DigestStream {
public:
    DigestStream();
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;

    void restart();
    void add(std::span<const std::uint8_t> bytes);
    // digest_of all the bytes added since the last restart, in order.
    std::uint64_t value() const;

private:
    ::XXH3_state_s* m_state;
};

using WideDigest = std::array<std::uint8_t, 16>;
WideDigest wide_digest_of(std::span<const std::uint8_t> bytes);

// One digest per sector of `bytes`, the last over the part-sector at the end, if any.
// `sums` holds sectors_in(bytes.size()) values.
void sector_sums(std::span<const std::uint8_t> bytes, std::span<std::uint64_t> sums);

} // namespace vrlx
