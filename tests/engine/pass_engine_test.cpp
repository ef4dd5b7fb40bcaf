// The sweep over the in-memory file system: which stretches the transform sees, with which
// key index, the glyphs it prints and when, and which call a failure names.
#include "engine/pass_engine.h"

#include "ciphers/stretch_transform.h"
#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "legacy/progress_glyphs.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The legacy glyphs of the sweep's progress, as both legacy tools show it.
class ShownGlyphs final : public SweepProgress {
public:
    ShownGlyphs(Console& console, BlockFile& files, int passes) : m_glyphs(console, files.length(1), passes) {}
    void bytes_done(std::uint64_t done) override { m_glyphs.show_done(done); }

private:
    ProgressGlyphs m_glyphs;
};

class NoProgress final : public SweepProgress {
public:
    void bytes_done(std::uint64_t) override {}
};

// The engine alone, with no journal, over /DATA.
class PassEngineTest : public ::testing::Test {
protected:
    void add_data(std::size_t length) { file_system.add_file("/DATA", pattern_bytes(length)); }

    std::string sweep(int passes, std::uint64_t skip = 0, std::uint64_t skip_key_index = 0)
    {
        {
            Console console(terminal);
            BlockFile files(file_system);
            files.open_binary("\\DATA ", 1);
            DataFile data(files, 1);
            PassEngine engine(data, kSizes);
            if (skip > 0)
                engine.skip_to(skip, skip_key_index);
            ShownGlyphs glyphs(console, files, passes);
            EXPECT_EQ(engine.run_passes(transform, glyphs), SweepEnd::finished);
            files.close_all();
        }
        return terminal.output;
    }

    FakeFileSystem file_system;
    testing::FakeTerminal terminal;
    RecordingTransform transform;
};

TEST_F(PassEngineTest, TransformsEachStretchOnceFromTheKeyIndexBeforeIt)
{
    add_data(2600);
    sweep(3);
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
    sweep(1, 2048, 77);
    EXPECT_EQ(transform.calls, (std::vector<RecordingTransform::Call>{
                                   {512, 77}, {440, 77 + drawing_in(pattern_bytes(3000), 2048, 2560)}}));
    const Bytes original = pattern_bytes(3000);
    const Bytes& after = file_system.contents("/DATA");
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 2048, after.begin()));
    EXPECT_EQ(after[2048], original[2048] + 1);
}

TEST_F(PassEngineTest, PrintsTheGlyphsOfPassAfterPass)
{
    struct Case {
        std::size_t length;
        int passes;
    };
    const Case cases[] = {{0, 2}, {100, 1}, {512, 3}, {1000, 2}, {1024, 2}, {1537, 1}, {5000, 3}, {20 * 512, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        FakeFileSystem fresh;
        file_system = fresh;
        terminal = testing::FakeTerminal{};
        add_data(c.length);
        const std::string output = sweep(c.passes);
        EXPECT_EQ(output, testing::RedirectedLine().glyphs(testing::pass_glyphs(c.length, c.passes)).bytes());
    }
}

TEST_F(PassEngineTest, GlyphsNeverRunAheadOfTheBytesWritten)
{
    const std::size_t length = 5 * kZone + 300;
    add_data(length);
    struct Moment {
        FakeOperation operation;
        std::int64_t offset;
        std::size_t glyphs;
    };
    std::vector<Moment> moments;
    Console* console = nullptr;
    file_system.watch_calls([&](const testing::FakeCall& call) {
        if (call.path != "/DATA" || (call.operation != FakeOperation::read && call.operation != FakeOperation::write))
            return;
        console->flush();
        moments.push_back({call.operation, call.offset, static_cast<std::size_t>(terminal.output.size())});
    });
    {
        Console shown(terminal);
        console = &shown;
        BlockFile files(file_system);
        files.open_binary("\\DATA ", 1);
        ShownGlyphs glyphs(shown, files, 2);
        DataFile data(files, 1);
        PassEngine(data, kSizes).run_passes(transform, glyphs);
        files.close_all();
        console = nullptr;
    }
    ASSERT_FALSE(moments.empty());
    // One glyph before the first read, as a pass always began.
    EXPECT_EQ(moments.front().glyphs, 1u);
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.offset);
        // Nothing at or after the offset has been written yet: a glyph is shown for each block
        // before it and one for the block being worked on, never more. The output holds no
        // line end before 80 glyphs, so its size counts them.
        EXPECT_LE(moment.glyphs, static_cast<std::size_t>(moment.offset) / 512 + 1);
        // And when a zone is written, everything before it is shown.
        if (moment.operation == FakeOperation::write && moment.offset % kZone == 0) {
            EXPECT_EQ(moment.glyphs, static_cast<std::size_t>(moment.offset) / 512 + 1);
        }
    }
    EXPECT_EQ(terminal.output, testing::RedirectedLine().glyphs(testing::pass_glyphs(length, 2)).bytes());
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
