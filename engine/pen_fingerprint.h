// What a journal keeps of the pens: enough to tell whether a later run has the same ones, in
// any order (the passes of both ciphers commute, so the order never changes the result), and
// neither the pens nor their seeds. The salt is drawn afresh for each journal, so equal pens
// in two journals do not look equal.
#pragma once

#include "engine/checksums.h"

#include <array>
#include <cstdint>

namespace vrlx {

class PenList;

using Salt = std::array<std::uint8_t, 16>;

struct PenFingerprint {
    Salt salt{};
    WideDigest digest{};
    bool operator==(const PenFingerprint&) const = default;
};

Salt fresh_salt();
PenFingerprint fingerprint_of(const PenList& pens, const Salt& salt);

} // namespace vrlx
