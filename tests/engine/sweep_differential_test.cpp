// The sweep's bytes against pass after pass over the whole file with the per-pass ciphers,
// for both tools and one to ten pens, at the sizes where blocks, stretches, zones and the key
// stream's period of 2^24 begin and end, and past 4 GiB on a real sparse file.
#include "ciphers/byte_stretch.h"
#include "ciphers/text_stretch.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/posix/posix_file_system.h"
#include "engine/pass_engine.h"
#include "tests/engine/engine_run.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vrlx {
namespace {

class NoProgress final : public SweepProgress {
public:
    void bytes_done(std::uint64_t) override {}
};

using namespace testing;

constexpr std::uint64_t kPeriod = std::uint64_t{1} << 24;

const std::vector<float> kPens{1234.5f, 3.0f, 0.001f, 77.0f, 2.5f, 1e20f, 6.0f, 0.3f, 8.0f, 9.75f};

EngineCommand command_of(Cipher cipher, int pens, SweepSizes sizes)
{
    return {.cipher = cipher,
            .pens = std::vector<float>(kPens.begin(), kPens.begin() + pens),
            .name = "\\DATA.BIN ",
            .sizes = sizes};
}

void expect_same_as_pass_by_pass(const EngineCommand& command, const Bytes& original)
{
    FakeFileSystem disk;
    disk.add_file(kDataPath, original);
    const EngineRun run = run_engine(disk, command);
    ASSERT_TRUE(run.finished()) << run.failure;
    EXPECT_TRUE(disk.contents(kDataPath) == passes_one_by_one(command, original));
}

TEST(SweepDifferential, SmallSizesWithOneToTenPens)
{
    constexpr SweepSizes kSizes{.zone = 4096, .stretch = 1024};
    constexpr std::size_t kZone = kSizes.zone;
    const std::size_t sizes[] = {
        0, 1, 511, 512, 513, 1024, 1025, kZone - 1, kZone, kZone + 1, 2 * kZone - 511, 3 * kZone, 3 * kZone + 513};
    for (const Cipher cipher : {Cipher::binary, Cipher::text_encrypt, Cipher::text_decrypt}) {
        for (int pens = 1; pens <= 10; ++pens) {
            for (const std::size_t size : sizes) {
                SCOPED_TRACE(::testing::Message()
                             << "cipher " << static_cast<int>(cipher) << ", " << pens << " pens, " << size << " bytes");
                expect_same_as_pass_by_pass(command_of(cipher, pens, kSizes), random_bytes<Bytes>(size, 21));
            }
        }
    }
}

TEST(SweepDifferential, AroundTheZoneAndTheKeyStreamPeriod)
{
    // Text of printable bytes only, so that every byte draws a key and the text cipher's key
    // index passes 2^24 where the binary cipher's does.
    Bytes printable = random_bytes<Bytes>(kPeriod + 1, 22);
    for (auto& byte : printable)
        byte = static_cast<std::uint8_t>(33 + byte % 95);
    constexpr std::uint64_t kZone = SweepSizes{}.zone;
    const std::uint64_t sizes[] = {kZone - 1, kZone + 1, kPeriod - 1, kPeriod, kPeriod + 1};
    for (const Cipher cipher : {Cipher::binary, Cipher::text_encrypt}) {
        for (const std::uint64_t size : sizes) {
            SCOPED_TRACE(::testing::Message() << "cipher " << static_cast<int>(cipher) << ", " << size << " bytes");
            const Bytes original(printable.begin(), printable.begin() + static_cast<std::ptrdiff_t>(size));
            expect_same_as_pass_by_pass(command_of(cipher, 2, SweepSizes{}), original);
        }
    }
}

TEST(SweepDifferential, PastFourGibibytesOnASparseFile)
{
    // Only the zones around 4 GiB are swept, as a sweep that goes on from an earlier one
    // does, so the test writes a few MiB of a file of more than 4 GiB.
    constexpr SweepSizes kSizes{.zone = 1 << 20, .stretch = 1 << 18};
    constexpr std::uint64_t kStart = (std::uint64_t{1} << 32) - 2 * kSizes.zone;
    constexpr std::uint64_t kLength = (std::uint64_t{1} << 32) + kSizes.zone + 777;
    Bytes written = random_bytes<Bytes>(static_cast<std::size_t>(kLength - kStart), 23);
    ScratchDirectory directory;
    const auto path = directory / "HUGE.DAT";
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kStart));
        out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(path), kLength);

    for (const Cipher cipher : {Cipher::binary, Cipher::text_encrypt}) {
        SCOPED_TRACE(static_cast<int>(cipher));
        const auto command = command_of(cipher, 3, kSizes);
        PenList pens;
        for (const float pen : command.pens)
            pens.add(pen);
        ByteStretchTransform binary(pens);
        TextStretchTransform text(TextMode::encrypt, pens);
        StretchTransform& transform = cipher == Cipher::binary ? static_cast<StretchTransform&>(binary) : text;
        // The binary key index is the offset; before kStart the file holds zero bytes, which
        // draw no text key.
        const std::uint64_t key_index = cipher == Cipher::binary ? kStart : 0;
        {
            PosixFileSystem host;
            NoProgress progress;
            BlockFile files(host);
            files.open_binary(path.string() + " ", 1);
            DataFile data(files, 1);
            PassEngine engine(data, kSizes);
            engine.skip_to(kStart, key_index);
            ASSERT_EQ(engine.run_passes(transform, progress), SweepEnd::finished);
            files.close_all();
        }
        // The key stream has period 2^24, so the file from kStart on is keyed as a file that
        // starts kStart mod 2^24 bytes earlier.
        const std::size_t lead = cipher == Cipher::binary ? static_cast<std::size_t>(kStart % kPeriod) : 0;
        Bytes reference(lead, 0);
        reference.insert(reference.end(), written.begin(), written.end());
        reference = passes_one_by_one(command, reference);
        Bytes back(written.size());
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(kStart));
        in.read(reinterpret_cast<char*>(back.data()), static_cast<std::streamsize>(back.size()));
        EXPECT_TRUE(std::equal(back.begin(), back.end(), reference.begin() + static_cast<std::ptrdiff_t>(lead)));
        // The text run goes on over the binary one's result.
        written = back;
    }
}

} // namespace
} // namespace vrlx
