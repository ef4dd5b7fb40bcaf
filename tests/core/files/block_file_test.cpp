// The data file over the in-memory file system: opening and its refusals, reads past the
// end, writes that extend, the read-only fallback, and the host's interruptions, short
// transfers and errors, each raised by the call that met it.
#include "core/files/block_file.h"

#include "core/failures/run_time_failure.h"
#include "tests/support/failure_number.h"
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

namespace vrlx {
namespace {

using testing::FakeFileSystem;
using testing::FakeOperation;
using testing::FakePermission;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlock = 512;

// The values run 0 to 255 and then start again, so the byte at offset i is i modulo 256.
Bytes counting_bytes(std::size_t size)
{
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// Gives the contents expected after flip_every_block with the same key. It works on a copy, so the
// original stays usable.
Bytes flipped(Bytes bytes, std::uint8_t key)
{
    for (auto& byte : bytes)
        byte ^= key;
    return bytes;
}

// What each tool pass does: read a block, change it, write it back at the same place.
void flip_every_block(BlockFile& file, std::uint8_t key)
{
    // Positions count from 1. The length is made signed so that it can be compared with and
    // subtracted from the signed position.
    const auto length = static_cast<std::int64_t>(file.length(1));
    Bytes block(kBlock);
    for (std::int64_t position = 1; position <= length; position += kBlock) {
        // The last block is cut to what remains. For 2236 bytes the last position is 2049 and the
        // size 188. Writing a full block there would make the file longer.
        const auto size = std::min<std::int64_t>(kBlock, length - position + 1);
        const std::span<std::uint8_t> part(block.data(), static_cast<std::size_t>(size));
        file.read_at(1, position, part);
        for (auto& byte : part)
            byte ^= key;
        file.write_at(1, position, part);
    }
}

// Each test gets an empty file system with /work as the current directory, so relative names such
// as short.dat are looked up there. The tests build their BlockFile as a local, which is destroyed
// before the file system it uses.
class BlockFileTest : public ::testing::Test {
protected:
    BlockFileTest()
    {
        files.add_directory("/work");
        files.set_current_directory("/work");
    }

    FakeFileSystem files;
};

// Of the 512 bytes read from position 513, the file of 600 has 88, and the other 424 must come
// back as zeros. Asking for the length between the reads must not disturb them, and a file opened
// for input is closed without a synchronise.
TEST_F(BlockFileTest, ReadsPastTheEndAsZerosAndMeasuresWithoutMoving)
{
    const auto contents = counting_bytes(600);
    files.add_file("/work/SHORT.DAT", contents);
    BlockFile file(files);
    file.open_input("short.dat ", 1);
    EXPECT_EQ(file.length(1), 600u);
    // Filled with a value other than zero, so the zeros found later must have been put there by
    // the read.
    Bytes block(kBlock, 0xAA);
    file.read_at(1, 513, block);
    const Bytes expected_tail(contents.begin() + 512, contents.end());
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 88), expected_tail);
    EXPECT_EQ(Bytes(block.begin() + 88, block.end()), Bytes(kBlock - 88, 0));
    EXPECT_EQ(file.length(1), 600u);
    file.read_at(1, 1, block);
    EXPECT_EQ(block, Bytes(counting_bytes(512)));
    file.close_all();
    EXPECT_EQ(files.open_handles(), 0);
    EXPECT_EQ(files.count(FakeOperation::synchronise), 0);
}

TEST_F(BlockFileTest, RewritesInPlaceAndSynchronisesOnClose)
{
    // The 2236 bytes make four full blocks and a short one of 188, so both sizes are written back.
    const auto original = counting_bytes(3 * kBlock + 700);
    files.add_file("/work/BIG.DAT", original);
    BlockFile file(files);
    file.open_binary("big.dat ", 1);
    flip_every_block(file, 0x5A);
    // What was written is in the file at once, not held back.
    EXPECT_EQ(files.contents("/work/BIG.DAT"), flipped(original, 0x5A));
    file.close_all();

    EXPECT_FALSE(files.has_unsynchronised_writes("/work/BIG.DAT"));
    EXPECT_EQ(files.open_handles(), 0);
}

// The name given may differ from the host's in case and use a backslash, while host_path returns
// the path as it is on the host. Two files open at once must differ in identity.
TEST_F(BlockFileTest, TellsWhereAndWhatTheOpenFileIs)
{
    files.add_directory("/work/Sub");
    files.add_file("/work/Sub/data.bin", counting_bytes(10));
    files.add_file("/work/PLAIN.TXT", counting_bytes(10), FakePermission::read_only);
    BlockFile file(files);
    file.open_binary("sub\\data.bin ", 1);
    file.open_binary("plain.txt ", 2);
    EXPECT_EQ(file.host_path(1), "/work/Sub/data.bin");
    EXPECT_EQ(file.identity(1), (FileIdentity{.device = 1, .inode = files.inode("/work/Sub/data.bin")}));
    EXPECT_NE(file.identity(1), file.identity(2));
    EXPECT_TRUE(file.writable(1));
    // The read-only file was opened by open_binary without an error, so this query is how a caller
    // learns of it before a write fails.
    EXPECT_FALSE(file.writable(2));
    file.write_at(1, 1, Bytes{9});
    EXPECT_TRUE(files.has_unsynchronised_writes("/work/Sub/data.bin"));
    // Brings the writes to the disk while the file stays open, without waiting for the close.
    file.synchronise(1);
    EXPECT_FALSE(files.has_unsynchronised_writes("/work/Sub/data.bin"));
}

// A missing file is created by open_binary, under its name in capitals. Writing 100 bytes at
// position 1001 gives a length of 1100, and the 1000 bytes skipped read as zeros.
TEST_F(BlockFileTest, WritesExtendTheFileAndCountBeforeTheyReachIt)
{
    BlockFile file(files);
    file.open_binary("new.dat ", 1);
    EXPECT_TRUE(files.exists("/work/NEW.DAT"));
    const Bytes bytes(100, 7);
    file.write_at(1, 1001, bytes);
    EXPECT_EQ(file.length(1), 1100u);
    Bytes back(kBlock);
    // From position 901, the first 100 bytes lie in the gap and the next 100 are the ones just
    // written.
    file.read_at(1, 901, back);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 100), Bytes(100, 0));
    EXPECT_EQ(Bytes(back.begin() + 100, back.begin() + 200), bytes);
    file.close_all();
    Bytes expected(1100, 0);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + 1000);
    EXPECT_EQ(files.contents("/work/NEW.DAT"), expected);
}

TEST_F(BlockFileTest, ReadOnlyFileOpensAndFailsAtItsFirstWrite)
{
    files.add_file("/work/LOCKED.TXT", counting_bytes(10), FakePermission::read_only);
    BlockFile file(files);
    file.open_binary("locked.txt ", 1);
    Bytes block(10);
    file.read_at(1, 1, block);
    EXPECT_EQ(failure_number_of([&] { file.write_at(1, 1, block); }), 75);
    file.close_all();
    EXPECT_EQ(files.contents("/work/LOCKED.TXT"), counting_bytes(10));
    // The write is refused without a write call to the host.
    EXPECT_EQ(files.count(FakeOperation::write), 0);
}

TEST_F(BlockFileTest, ReadOnlyFileSystemFailsAtTheFirstWriteAsWriteProtected)
{
    files.add_file("/work/FLOPPY.DAT", counting_bytes(10));
    // The first two host opens are refused, yet open_binary succeeds through a later one and the
    // file can be read. The first write then gives 70, where a file protected by its own
    // permissions gives 75.
    files.fail_call(FakeOperation::open, 1, FileError::read_only_file_system);
    files.fail_call(FakeOperation::open, 2, FileError::read_only_file_system);
    BlockFile file(files);
    file.open_binary("floppy.dat ", 1);
    Bytes block(10);
    file.read_at(1, 1, block);
    EXPECT_EQ(failure_number_of([&] { file.write_at(1, 1, block); }), 70);
    file.close_all();
    EXPECT_EQ(files.contents("/work/FLOPPY.DAT"), counting_bytes(10));
}

// The file cannot be read, but open_binary still succeeds. Position 2 is the second byte, so 0, 1,
// 2, 3 becomes 0, 9, 9, 3, and this is visible before the close.
TEST_F(BlockFileTest, WriteOnlyFallbackWritesStraightThrough)
{
    files.add_file("/work/DROP.BOX", counting_bytes(4), FakePermission::write_only);
    BlockFile file(files);
    file.open_binary("drop.box ", 1);
    file.write_at(1, 2, Bytes{9, 9});
    EXPECT_EQ(files.contents("/work/DROP.BOX"), (Bytes{0, 9, 9, 3}));
    file.close_all();
    EXPECT_FALSE(files.has_unsynchronised_writes("/work/DROP.BOX"));
}

// One state of the file system and the number expected from each kind of open. A 0 means that the
// open succeeds.
struct OpenCase {
    const char* why;
    std::function<void(FakeFileSystem&)> prepare;
    const char* name;
    int open_input_failure;
    int open_binary_failure;
};

TEST_F(BlockFileTest, RefusedOpensLeaveNoFileOpen)
{
    const OpenCase cases[] = {
        {"missing file, created by open_binary", [](FakeFileSystem&) {}, "absent.txt ", 53, 0},
        {"missing directory", [](FakeFileSystem&) {}, "nowhere\\file ", 76, 76},
        {"directory", [](FakeFileSystem& f) { f.add_directory("/work/SUB"); }, "sub ", 75, 75},
        {"fifo", [](FakeFileSystem& f) { f.add_special("/work/PIPE", FileKind::fifo); }, "pipe ", 68, 68},
        {"character device", [](FakeFileSystem& f) { f.add_special("/work/TTY", FileKind::character_device); }, "tty ",
         68, 68},
        {"socket", [](FakeFileSystem& f) { f.add_special("/work/SOCK", FileKind::socket); }, "sock ", 68, 68},
        {"locked by another run",
         [](FakeFileSystem& f) {
             // The lock held elsewhere stops open_binary with 70, but open_input does not mind it.
             f.add_file("/work/BUSY");
             f.lock_elsewhere("/work/BUSY");
         },
         "busy ", 0, 70},
        {"refused even read-only", [](FakeFileSystem& f) { f.add_file("/work/SECRET", {}, FakePermission::none); },
         "secret ", 75, 75},
        {"directory full", [](FakeFileSystem& f) { f.fail_call(FakeOperation::open, 1, FileError::no_space); }, "full ",
         53, 67},
        {"creation refused", [](FakeFileSystem& f) { f.fail_call(FakeOperation::open, 1, FileError::access_denied); },
         "no.txt ", 53, 75},
        {"status fails",
         [](FakeFileSystem& f) {
             // The file exists and fails at the status call, so both kinds of open must pass on
             // the hardware error instead of reporting a missing file.
             f.add_file("/work/ODD");
             f.fail_call(FakeOperation::status, 1, FileError::io);
         },
         "odd ", 57, 57},
        {"empty name", [](FakeFileSystem&) {}, " ", 52, 52},
        {"bad name", [](FakeFileSystem&) {}, "a*b ", 64, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const bool binary : {false, true}) {
            // A new file system for each open, because open_binary may have created the file and
            // an injected error is tied to the count of calls already made.
            FakeFileSystem fresh;
            fresh.set_current_directory("/work");
            fresh.add_directory("/work");
            c.prepare(fresh);
            BlockFile file(fresh);
            const int failure = failure_number_of([&] {
                if (binary)
                    file.open_binary(c.name, 1);
                else
                    file.open_input(c.name, 1);
            });
            EXPECT_EQ(failure, binary ? c.open_binary_failure : c.open_input_failure) << "binary " << binary;
            // After a successful open the handle is still in use here, so the count must be zero
            // just for the refused ones.
            if (failure != 0) {
                EXPECT_EQ(fresh.open_handles(), 0);
            }
        }
    }
}

// File numbers fail with 52 when they are not open, are 0, or are already in use. Positions below
// 1 fail with 63, even though the file itself is open.
TEST_F(BlockFileTest, MisusedNumbersAndPositionsFail)
{
    files.add_file("/work/F", counting_bytes(8));
    BlockFile file(files);
    Bytes byte(1);
    EXPECT_EQ(failure_number_of([&] { file.read_at(1, 1, byte); }), 52);
    EXPECT_EQ(failure_number_of([&] { file.open_input("f ", 0); }), 52);
    file.open_binary("f ", 1);
    EXPECT_EQ(failure_number_of([&] { file.open_input("f ", 1); }), 52);
    EXPECT_EQ(failure_number_of([&] { file.read_at(1, 0, byte); }), 63);
    EXPECT_EQ(failure_number_of([&] { file.write_at(1, -5, byte); }), 63);
    EXPECT_EQ(failure_number_of([&] { file.length(2); }), 52);
}

TEST_F(BlockFileTest, FailureNamesTheCallingLine)
{
    BlockFile file(files);
    // The open must stay exactly two lines below this one. The site has to be the line of the
    // caller, not a line inside BlockFile.
    const auto line = CallSite::current().line() + 2;
    try {
        file.open_input("missing ", 1);
        ADD_FAILURE() << "no failure";
    } catch (const RunTimeFailure& failure) {
        EXPECT_EQ(failure.site().line(), line);
        EXPECT_STREQ(failure.site().file_name(), CallSite::current().file_name());
    }
}

TEST_F(BlockFileTest, InterruptedAndShortTransfersAreContinued)
{
    const auto original = counting_bytes(2000);
    files.add_file("/work/DATA", original);
    // Calls are counted per operation. The first read is interrupted and must be repeated, and the
    // second brings 100 of the 512 bytes, so the remaining 412 have to be fetched to the right
    // place behind them.
    files.fail_call(FakeOperation::read, 1, FileError::interrupted);
    files.shorten_call(FakeOperation::read, 2, 100);
    files.fail_call(FakeOperation::write, 1, FileError::interrupted);
    // Three of the 512 bytes are taken, so the writing must go on with the fourth byte at the
    // fourth place. Starting over or skipping would show in the contents compared at the end.
    files.shorten_call(FakeOperation::write, 2, 3);
    files.shorten_call(FakeOperation::write, 3, 700);
    files.fail_call(FakeOperation::synchronise, 1, FileError::interrupted);
    BlockFile file(files);
    file.open_binary("data ", 1);
    flip_every_block(file, 0xFF);
    file.close_all();
    EXPECT_EQ(files.contents("/work/DATA"), flipped(original, 0xFF));
    EXPECT_FALSE(files.has_unsynchronised_writes("/work/DATA"));
}

// The first host write takes 300 bytes and the next finds no room, which raises 61. This failure
// also closes the file, unlike the hardware error in the next test.
TEST_F(BlockFileTest, DiskFullClosesTheFileThenFails)
{
    files.add_file("/work/DATA", counting_bytes(1500));
    files.shorten_call(FakeOperation::write, 1, 300);
    files.fail_call(FakeOperation::write, 2, FileError::no_space);
    BlockFile file(files);
    file.open_binary("data ", 1);
    EXPECT_EQ(failure_number_of([&] { flip_every_block(file, 1); }), 61);
    EXPECT_EQ(files.open_handles(), 0);
    // The number is free again.
    file.open_input("data ", 1);
}

TEST_F(BlockFileTest, WriteErrorIsRaisedByTheWriteThatMetIt)
{
    files.add_file("/work/DATA", counting_bytes(2 * kBlock));
    files.fail_call(FakeOperation::write, 1, FileError::io);
    BlockFile file(files);
    file.open_binary("data ", 1);
    Bytes block(kBlock);
    file.read_at(1, 1, block);
    // The write has to stay two lines below this one.
    const auto line = CallSite::current().line() + 2;
    try {
        file.write_at(1, 1, block);
        ADD_FAILURE() << "no failure";
    } catch (const RunTimeFailure& failure) {
        EXPECT_EQ(failure.number(), 57);
        EXPECT_EQ(failure.site().line(), line);
    }
    // The failed write leaves the file open, so a read of the second block still works under the
    // same number.
    file.read_at(1, kBlock + 1, block);
    file.close_all_quietly();
    EXPECT_EQ(files.open_handles(), 0);
}

// Writes may be accepted and fail later, when they are synchronised. The numbers are those of a
// failed transfer, 57 and 61, whether the synchronise is asked for or comes with the close.
TEST_F(BlockFileTest, FailedSynchroniseIsReportedLikeAFailedWrite)
{
    const std::pair<FileError, int> cases[] = {{FileError::io, 57}, {FileError::no_space, 61}};
    for (const auto& [error, number] : cases) {
        for (const bool on_request : {false, true}) {
            SCOPED_TRACE(number);
            FakeFileSystem fresh;
            fresh.add_file("/F", counting_bytes(4));
            fresh.fail_call(FakeOperation::synchronise, 1, error);
            BlockFile file(fresh);
            file.open_binary("\\f ", 1);
            file.write_at(1, 1, Bytes{1});
            if (on_request)
                EXPECT_EQ(failure_number_of([&] { file.synchronise(1); }), number);
            else
                EXPECT_EQ(failure_number_of([&] { file.close_all(); }), number);
            // Needed for the case on request, where the file has not been closed yet. It must also
            // do no harm after a close_all that failed.
            file.close_all_quietly();
            EXPECT_EQ(fresh.open_handles(), 0);
        }
    }
}

// The same error that makes close_all raise 57 is swallowed here. The handle must be released all
// the same, and the byte written earlier is in the file.
TEST_F(BlockFileTest, QuietCloseReportsNothing)
{
    files.add_file("/work/DATA", counting_bytes(kBlock));
    BlockFile file(files);
    file.open_binary("data ", 1);
    file.write_at(1, 1, Bytes{42});
    files.fail_call(FakeOperation::synchronise, 1, FileError::io);
    file.close_all_quietly();
    EXPECT_EQ(files.contents("/work/DATA").front(), 42);
    EXPECT_EQ(files.open_handles(), 0);
}

} // namespace
} // namespace vrlx
