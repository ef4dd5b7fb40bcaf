// Any bytes as a journal found beside a file. What the reader takes from them is a window of
// records, in sequence, each what the writer would write to that very slot, byte for byte; it
// is damaged whenever no record is whole and the bytes reach past the first slot, where only a
// second record would go, and never when it takes a record.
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
    const auto start = bytes.first(std::min<std::size_t>(size, kJournalSlots * kSlotSize));
    const JournalContents contents = read_journal(start, size);
    if (contents.earlier_layout)
        return 0;
    fuzz::require(!(contents.damaged && contents.latest), "a journal with a record taken is not damaged");
    if (!contents.latest && size > kSlotSize)
        fuzz::require(contents.damaged, "damaged when no record is whole past the first slot");
    if (contents.latest) {
        fuzz::require(!contents.window.empty() && contents.window.back().sequence == contents.latest->sequence,
                      "the window ends in the latest record");
        for (std::size_t index = 0; index < contents.window.size(); ++index) {
            const JournalRecord& record = contents.window[index];
            fuzz::require(record.sequence + (contents.window.size() - 1 - index) == contents.latest->sequence,
                          "the window's records are in sequence");
            const auto offset = static_cast<std::size_t>(slot_offset(record.sequence));
            fuzz::require(offset < start.size(), "the record lies in the bytes");
            std::vector<std::uint8_t> encoded;
            encode_record(record, encoded);
            fuzz::require(offset + encoded.size() <= start.size(), "the record ends in the bytes");
            fuzz::require(
                std::equal(encoded.begin(), encoded.end(), start.begin() + static_cast<std::ptrdiff_t>(offset)),
                "each record is the bytes of its own slot");
        }
    }
    fuzz::check_record_round_trip(start);
    return 0;
}
