// XXH3 from the shared library, which hashes with the widest vector unit the CPU has.
#include "engine/checksums.h"

#include <xxhash.h>

#include <algorithm>
#include <cassert>
#include <new>

namespace vrlx {

// Computes XXH3 digests, either in one call or piece by piece. A DigestStream owns one library
// state for its whole life, which add feeds, value reads and restart empties for the next digest.
// sector_sums applies the one-call form to each sector.
std::uint64_t digest_of(std::span<const std::uint8_t> bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

DigestStream::DigestStream() : m_state(XXH3_createState())
{
    if (m_state == nullptr)
        throw std::bad_alloc();
    // A newly created state must be reset before its first update.
    restart();
}

DigestStream::~DigestStream()
{
    XXH3_freeState(m_state);
}

void DigestStream::restart()
{
    XXH3_64bits_reset(m_state);
}

void DigestStream::add(std::span<const std::uint8_t> bytes)
{
    XXH3_64bits_update(m_state, bytes.data(), bytes.size());
}

std::uint64_t DigestStream::value() const
{
    return XXH3_64bits_digest(m_state);
}

WideDigest wide_digest_of(std::span<const std::uint8_t> bytes)
{
    XXH128_canonical_t canonical;
    // The canonical form fixes the byte order, so the digest's bytes do not depend on the host's.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    WideDigest digest;
    static_assert(sizeof canonical.digest == digest.size());
    for (std::size_t index = 0; index < digest.size(); ++index)
        digest[index] = canonical.digest[index];
    return digest;
}

void sector_sums(std::span<const std::uint8_t> bytes, std::span<std::uint64_t> sums)
{
    assert(sums.size() == sectors_in(bytes.size()));
    for (std::size_t index = 0; index < sums.size(); ++index) {
        const std::size_t begin = index * kSectorSize;
        // For 1,300 bytes there are 3 sums, starting at 0, 512 and 1,024, the last over 276 bytes.
        sums[index] = digest_of(bytes.subspan(begin, std::min(kSectorSize, bytes.size() - begin)));
    }
}

} // namespace vrlx
