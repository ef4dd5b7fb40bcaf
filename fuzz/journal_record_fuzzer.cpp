// Any bytes as a journal found beside a file. What the reader takes from them is a record the
// writer would write to that very slot, byte for byte; it is damaged exactly when no record is
// whole and the bytes reach past the first slot, where only a second record would go.
#include "engine/journal.h"
#include "engine/journal_record.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vrlx::fuzz {
namespace {

void check_record_round_trip(std::span<const std::uint8_t> bytes)
{
    const auto record = decode_record(bytes);
    if (!record)
        return;
    std::vector<std::uint8_t> encoded;
    encode_record(*record, encoded);
    require(encoded.size() <= bytes.size(), "a record read fits in its bytes");
    require(std::equal(encoded.begin(), encoded.end(), bytes.begin()), "a record read encodes to its bytes");
}

} // namespace
} // namespace vrlx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vrlx;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto start = bytes.first(std::min<std::size_t>(size, 2 * kSlotSize));
    const JournalContents contents = read_journal(start, size);
    fuzz::require(contents.damaged == (!contents.latest && size > kSlotSize),
                  "damaged exactly when no record is whole past the first slot");
    if (contents.latest) {
        const auto offset = static_cast<std::size_t>(slot_offset(contents.latest->sequence));
        fuzz::require(offset < start.size(), "the record lies in the bytes");
        std::vector<std::uint8_t> encoded;
        encode_record(*contents.latest, encoded);
        fuzz::require(offset + encoded.size() <= start.size(), "the record ends in the bytes");
        fuzz::require(std::equal(encoded.begin(), encoded.end(), start.begin() + static_cast<std::ptrdiff_t>(offset)),
                      "the latest record is the bytes of its own slot");
    }
    fuzz::check_record_round_trip(start);
    return 0;
}
