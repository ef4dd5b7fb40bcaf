// The pass engine over the in-memory file system: which bytes the transform sees, in what
// order, with which key stream, and the glyphs it prints.
#include "engine/pass_engine.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/keys/key_stream.h"
#include "core/tool/pen_list.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every byte handed to it and the key stream state at the start of each call, and
// adds one to each byte so that the write-back shows.
class RecordingTransform : public ByteTransform {
public:
    void transform(std::span<std::uint8_t> bytes, KeyStream& key_stream) override
    {
        call_sizes.push_back(bytes.size());
        states_at_call.push_back(key_stream.state());
        for (auto& byte : bytes) {
            seen.push_back(byte);
            ++byte;
        }
        key_stream.next_fraction();
    }
    Bytes seen;
    std::vector<std::size_t> call_sizes;
    std::vector<std::uint32_t> states_at_call;
};

Bytes pattern_bytes(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

struct EngineRun {
    Bytes seen;
    std::vector<std::size_t> call_sizes;
    std::vector<std::uint32_t> states_at_call;
    std::string glyphs;
    Bytes file_after;
};

EngineRun run_engine(std::size_t length, std::initializer_list<float> pen_values)
{
    testing::FakeFileSystem file_system;
    file_system.add_file("/DATA", pattern_bytes(length));
    testing::FakeTerminal terminal;
    RecordingTransform transform;
    PenList pens;
    for (const float pen : pen_values)
        pens.add(pen);
    {
        Console console(terminal);
        BlockFile files(file_system);
        KeyStream key_stream;
        files.open_binary("\\DATA ", 1);
        PassEngine(files, console, key_stream).run_passes(1, pens, transform);
        files.close_all();
    }
    return {transform.seen, transform.call_sizes, transform.states_at_call, terminal.output,
            file_system.contents("/DATA")};
}

TEST(PassEngine, HandsEveryByteOncePerPassInPositionOrder)
{
    const EngineRun run = run_engine(1300, {3.0f, 5.0f});
    Bytes expected = pattern_bytes(1300);
    for (auto byte : pattern_bytes(1300))
        expected.push_back(static_cast<std::uint8_t>(byte + 1));
    EXPECT_EQ(run.seen, expected);
    EXPECT_EQ(run.call_sizes, (std::vector<std::size_t>{512, 512, 276, 512, 512, 276}));
    Bytes twice = pattern_bytes(1300);
    for (auto& byte : twice)
        byte = static_cast<std::uint8_t>(byte + 2);
    EXPECT_EQ(run.file_after, twice);
}

TEST(PassEngine, ReseedsAtEachPassAndRunsOnAcrossBlocks)
{
    const EngineRun run = run_engine(1100, {3.0f, 3.0f});
    KeyStream expected;
    expected.seed_from_pen(3.0f);
    const std::uint32_t first = expected.state();
    expected.next_fraction();
    const std::uint32_t second = expected.state();
    expected.next_fraction();
    const std::uint32_t third = expected.state();
    EXPECT_EQ(run.states_at_call, (std::vector<std::uint32_t>{first, second, third, first, second, third}));
}

TEST(PassEngine, PrintsAGlyphBeforeEachBlockAndTheTail)
{
    struct Case {
        std::size_t length;
        int pens;
        std::string glyphs;
    };
    const Case cases[] = {
        {0, 2, ""},
        {100, 1, "\x12"},
        {1024, 2, "\x18\x19\x18\x19"},
        {1000, 2, "\x18\x12\x18\x12"},
        {1536 + 1, 1, "\x18\x19\x18\x12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const EngineRun run = c.pens == 1 ? run_engine(c.length, {7.0f}) : run_engine(c.length, {7.0f, 9.0f});
        EXPECT_EQ(run.glyphs, c.glyphs);
    }
}

} // namespace
} // namespace vrlx
