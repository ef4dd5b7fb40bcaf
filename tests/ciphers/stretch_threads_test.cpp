// Both stretch transforms handed stretches from several threads at once, as a threaded sweep
// does, while a run long enough for the key tables crosses the length that builds them: the
// result is that of the same stretches drawn on one thread. And the tables, built in parts on
// threads of their own, agree with drawn keys across every seam between the parts.
#include "ciphers/byte_stretch.h"
#include "ciphers/text_stretch.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

PenList ten_pens()
{
    PenList pens;
    for (int pen = 0; pen < 10; ++pen)
        pens.add(1.5f + static_cast<float>(pen) * 3.25f);
    return pens;
}

struct Format {
    const char* name;
    std::function<std::unique_ptr<StretchTransform>(KeySource)> make;
};

TEST(StretchTransformThreads, StretchesFromSeveralThreadsGiveWhatOneThreadGives)
{
    const PenList pens = ten_pens();
    const Format formats[] = {
        {"binary", [&](KeySource source) { return std::make_unique<ByteStretchTransform>(pens, source); }},
        {"text",
         [&](KeySource source) { return std::make_unique<TextStretchTransform>(TextMode::encrypt, pens, source); }},
    };
    // Past both formats' table thresholds for ten pens, so the first stretches are drawn and
    // the table is built while other threads transform.
    constexpr std::size_t kStretch = std::size_t{1} << 20;
    constexpr std::size_t kStretches = 40;
    const Bytes original = testing::random_bytes<Bytes>(kStretch * kStretches, 99);
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const auto drawn = format.make(KeySource::direct_draws);
        Bytes expected = original;
        std::vector<std::uint64_t> keys(kStretches + 1, 0);
        for (std::size_t number = 0; number < kStretches; ++number)
            keys[number + 1] = drawn->transform(std::span(expected).subspan(number * kStretch, kStretch), keys[number]);

        // Told the run's length first, the transform builds its tables in the background while
        // the threads already transform.
        for (const bool told : {false, true}) {
            SCOPED_TRACE(told ? "run's length told" : "run's length not told");
            const auto shared = format.make(KeySource::chosen_by_length);
            if (told)
                shared->expect(original.size());
            Bytes bytes = original;
            std::vector<std::thread> threads;
            constexpr std::size_t kThreads = 4;
            for (std::size_t first = 0; first < kThreads; ++first) {
                threads.emplace_back([&, first] {
                    for (std::size_t number = first; number < kStretches; number += kThreads) {
                        const auto stretch = std::span(bytes).subspan(number * kStretch, kStretch);
                        EXPECT_EQ(shared->keys_in(stretch), keys[number + 1] - keys[number]);
                        EXPECT_EQ(shared->transform(stretch, keys[number]), keys[number + 1]);
                    }
                });
            }
            for (auto& thread : threads)
                thread.join();
            EXPECT_TRUE(bytes == expected);
        }
    }
}

TEST(StretchTransformThreads, TablesBuiltInPartsAgreeWithDrawnKeysAcrossEverySeam)
{
    const PenList pens = ten_pens();
    const Format formats[] = {
        {"binary", [&](KeySource source) { return std::make_unique<ByteStretchTransform>(pens, source); }},
        {"text",
         [&](KeySource source) { return std::make_unique<TextStretchTransform>(TextMode::decrypt, pens, source); }},
    };
    const Bytes original = testing::random_bytes<Bytes>(4000, 7);
    constexpr std::uint64_t kQuarter = PeriodTable::kEntries / 4;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const auto table = format.make(KeySource::period_table);
        const auto drawn = format.make(KeySource::direct_draws);
        for (const std::uint64_t seam : {kQuarter, 2 * kQuarter, 3 * kQuarter, 4 * kQuarter}) {
            SCOPED_TRACE(seam);
            Bytes from_table = original;
            Bytes from_draws = original;
            EXPECT_EQ(table->transform(from_table, seam - 1000), drawn->transform(from_draws, seam - 1000));
            EXPECT_TRUE(from_table == from_draws);
        }
    }
}

} // namespace
} // namespace vrlx
