// The sweep over the in-memory file system: which stretches the transform sees, with which
// key index, the bytes it reports done and when, and which call a failure names.
#include "engine/pass_engine.h"

#include "ciphers/stretch_transform.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace vrlx {
namespace {

using testing::FakeFileSystem;
using testing::FakeOperation;
using Bytes = std::vector<std::uint8_t>;

constexpr SweepSizes kSizes{.zone = 1024, .stretch = 512};
constexpr std::size_t kZone = kSizes.zone;

// Records each stretch it is handed and adds one to every byte, so that the write shows. Its
// key index runs on by the bytes of the stretch from 33 up, as a cipher's may run on by less
// than the stretch's length, so the sweep is seen to carry on from what it returns.
class RecordingTransform : public StretchTransform {
public:
    struct Call {
        std::size_t size;
        std::uint64_t key_index;
        bool operator==(const Call&) const = default;
    };

    std::uint64_t transform(std::span<std::uint8_t> bytes, std::uint64_t key_index) override
    {
        calls.push_back({bytes.size(), key_index});
        const std::uint64_t drawing = keys_in(bytes);
        for (auto& byte : bytes)
            ++byte;
        return key_index + drawing;
    }
    std::uint64_t keys_in(std::span<const std::uint8_t> bytes) const override
    {
        return static_cast<std::uint64_t>(std::ranges::count_if(bytes, [](std::uint8_t byte) { return byte >= 33; }));
    }
    std::vector<Call> calls;
};

Bytes pattern_bytes(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

std::uint64_t drawing_in(const Bytes& bytes, std::size_t begin, std::size_t end)
{
    return static_cast<std::uint64_t>(std::count_if(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                                    bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                                    [](std::uint8_t byte) { return byte >= 33; }));
}

// Every count of bytes done the sweep reports, in order.
class RecordedProgress final : public SweepProgress {
public:
    void bytes_done(std::uint64_t done) override { reported.push_back(done); }

    std::vector<std::uint64_t> reported;
};

class NoProgress final : public SweepProgress {
public:
    void bytes_done(std::uint64_t) override {}
};

// The engine alone, with no journal, over /DATA.
class PassEngineTest : public ::testing::Test {
protected:
    void add_data(std::size_t length) { file_system.add_file("/DATA", pattern_bytes(length)); }

    std::vector<std::uint64_t> sweep(std::uint64_t skip = 0, std::uint64_t skip_key_index = 0)
    {
        BlockFile files(file_system);
        files.open_binary("\\DATA ", 1);
        DataFile data(files, 1);
        PassEngine engine(data, kSizes);
        if (skip > 0)
            engine.skip_to(skip, skip_key_index);
        RecordedProgress progress;
        EXPECT_EQ(engine.run_passes(transform, progress), SweepEnd::finished);
        files.close_all();
        return progress.reported;
    }

    FakeFileSystem file_system;
    RecordingTransform transform;
};

TEST_F(PassEngineTest, TransformsEachStretchOnceFromTheKeyIndexBeforeIt)
{
    add_data(2600);
    sweep();
    const Bytes original = pattern_bytes(2600);
    std::vector<RecordingTransform::Call> expected;
    for (std::size_t begin = 0; begin < original.size(); begin += kSizes.stretch)
        expected.push_back({std::min(kSizes.stretch, original.size() - begin), drawing_in(original, 0, begin)});
    EXPECT_EQ(transform.calls, expected);
    Bytes once = original;
    for (auto& byte : once)
        ++byte;
    EXPECT_EQ(file_system.contents("/DATA"), once);
}

TEST_F(PassEngineTest, GoesOnFromWhereAnEarlierSweepStopped)
{
    add_data(3000);
    sweep(2048, 77);
    EXPECT_EQ(transform.calls, (std::vector<RecordingTransform::Call>{
                                   {512, 77}, {440, 77 + drawing_in(pattern_bytes(3000), 2048, 2560)}}));
    const Bytes original = pattern_bytes(3000);
    const Bytes& after = file_system.contents("/DATA");
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 2048, after.begin()));
    EXPECT_EQ(after[2048], original[2048] + 1);
}

TEST_F(PassEngineTest, ReportsItsBytesFromNoneToTheLengthInOrder)
{
    for (const std::size_t length : {0, 100, 512, 1000, 1024, 1537, 5000, 20 * 512}) {
        SCOPED_TRACE(length);
        FakeFileSystem fresh;
        file_system = fresh;
        add_data(length);
        const std::vector<std::uint64_t> reported = sweep();
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), 0u);
        EXPECT_TRUE(std::ranges::is_sorted(reported));
        EXPECT_EQ(reported.back(), length);
    }
}

TEST_F(PassEngineTest, BytesDoneNeverRunAheadOfTheBytesWritten)
{
    const std::size_t length = 5 * kZone + 300;
    add_data(length);
    struct Moment {
        FakeOperation operation;
        std::int64_t offset;
        std::optional<std::uint64_t> done;
    };
    std::vector<Moment> moments;
    RecordedProgress progress;
    file_system.watch_calls([&](const testing::FakeCall& call) {
        if (call.path != "/DATA" || (call.operation != FakeOperation::read && call.operation != FakeOperation::write))
            return;
        moments.push_back({call.operation, call.offset,
                           progress.reported.empty() ? std::nullopt : std::optional(progress.reported.back())});
    });
    {
        BlockFile files(file_system);
        files.open_binary("\\DATA ", 1);
        DataFile data(files, 1);
        PassEngine(data, kSizes).run_passes(transform, progress);
        files.close_all();
    }
    ASSERT_FALSE(moments.empty());
    // None done before the first read, as a pass always began.
    EXPECT_EQ(moments.front().done, 0u);
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.offset);
        // Nothing at or after the offset has been written yet.
        ASSERT_TRUE(moment.done);
        EXPECT_LE(*moment.done, static_cast<std::uint64_t>(moment.offset));
        // And when a zone is written, everything before it is told.
        if (moment.operation == FakeOperation::write && moment.offset % kZone == 0) {
            EXPECT_EQ(*moment.done, static_cast<std::uint64_t>(moment.offset));
        }
    }
    EXPECT_EQ(progress.reported.back(), length);
}

TEST(SweepSizes, HelpersGrowWithTheCpuSetWithinBounds)
{
    struct Case {
        unsigned processors;
        unsigned helpers;
        unsigned write_helpers;
    };
    // Two cores keep the two helpers they always had, and a writer alone; a large set stops at
    // what pays.
    for (const Case c :
         {Case{1, 2, 0}, Case{2, 2, 0}, Case{3, 2, 0}, Case{4, 2, 1}, Case{5, 3, 2}, Case{15, 7, 7}, Case{256, 7, 7}}) {
        const SweepSizes sizes = threaded_sweep_sizes(c.processors);
        EXPECT_EQ(sizes.helpers, c.helpers) << c.processors;
        EXPECT_EQ(sizes.write_helpers, c.write_helpers) << c.processors;
    }
}

TEST(SweepSizes, ASmallerFileIsCutIntoTheLeastZonesOfWholeStretches)
{
    constexpr std::uint64_t kMiB = 1 << 20;
    const SweepSizes tools = threaded_sweep_sizes(2);
    ASSERT_EQ(tools.least_zones, 16u);
    struct Case {
        std::uint64_t length;
        std::uint64_t zone;
    };
    for (const Case c : {Case{0, kMiB}, Case{1024, kMiB}, Case{16 * kMiB, kMiB}, Case{16 * kMiB + 1, 2 * kMiB},
                         Case{96 * kMiB, 6 * kMiB}, Case{100 * kMiB, 7 * kMiB}, Case{1024 * kMiB, 64 * kMiB},
                         Case{1024 * kMiB + 1, 64 * kMiB}, Case{std::uint64_t{100} << 30, 64 * kMiB}}) {
        EXPECT_EQ(tools.zone_for(c.length), c.zone) << c.length;
        EXPECT_LE(tools.zone_for(c.length), kLargestZone);
    }
    // Sizes a test chose are kept whatever the length.
    EXPECT_EQ(kSizes.zone_for(std::uint64_t{1} << 30), kSizes.zone);
    EXPECT_EQ(kSizes.zone_for(10), kSizes.zone);
}

TEST_F(PassEngineTest, FailureNamesTheCallThatMetIt)
{
    const auto failing_line = [](FakeOperation operation) {
        FakeFileSystem fresh;
        fresh.add_file("/DATA", pattern_bytes(3 * kZone));
        fresh.fail_call(operation, 2, FileError::io, "/DATA");
        BlockFile files(fresh);
        files.open_binary("\\DATA ", 1);
        RecordingTransform transform;
        try {
            NoProgress progress;
            DataFile data(files, 1);
            PassEngine(data, kSizes).run_passes(transform, progress);
        } catch (const RunTimeFailure& failure) {
            EXPECT_EQ(failure.number(), 57);
            EXPECT_TRUE(std::string_view(failure.site().file_name()).ends_with("pass_engine.cpp"));
            return failure.site().line();
        }
        ADD_FAILURE() << "no failure";
        return std::uint_least32_t{0};
    };
    EXPECT_NE(failing_line(FakeOperation::read), failing_line(FakeOperation::write));
}

} // namespace
} // namespace vrlx
