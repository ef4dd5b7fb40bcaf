// The data file on real files in a temporary directory: refusals of what is not a regular
// file, a read-only file for a user who may not write it, a lock held by another process,
// case matching on a case-sensitive file system, links, a file beyond 4 GiB and fsync on close.
#include "core/platform/posix/posix_file_system.h"

#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/platform/forwarding_file_system.h"
#include "tests/support/failure_number.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrlx {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::read_file;
using testing::write_file;

// The exit status of `body` run in a child process.
int status_in_child(const std::function<int()>& body)
{
    // The child works on a copy of this process, so expectations that fail in it would not reach
    // the parent's results; body has to report through its return value, of which the low eight
    // bits survive. _exit skips the exit handlers and the flushing of output buffers that were
    // copied from the parent.
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives 128 plus its number, for instance 137 for signal 9, which
    // cannot be taken for the small codes that body returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every test works in a fresh directory of its own, which is the current directory, so the
// tools' relative names are used as they stand.
class PosixFileSystemTest : public ::testing::Test {
protected:
    PosixFileSystemTest() { std::filesystem::current_path(m_directory.path()); }
    // The former directory is restored here, before the members are destroyed, so the scratch
    // directory is no longer the current one when m_directory goes.
    ~PosixFileSystemTest() override { std::filesystem::current_path(m_previous); }

    PosixFileSystem files;

private:
    testing::ScratchDirectory m_directory;
    // Member initialisers run before the constructor's body, so this still records the directory
    // from before the change.
    std::filesystem::path m_previous = std::filesystem::current_path();
};

TEST_F(PosixFileSystemTest, ReadOnlyFileOpensForAnUnprivilegedUserAndFailsAtTheFirstWrite)
{
    write_file("READONLY.TXT", "keep me");
    chmod("READONLY.TXT", 0444);
    // Giving up root cannot be undone, so it is done in a child and the remaining tests keep their
    // rights.
    const int status = status_in_child([] {
        // Root is not held back by the mode 0444, so the child must become an ordinary user first.
        // The groups and the group id go before the user id, because after setuid the process may
        // no longer change them. A user who is not root skips all three calls.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return 10;
        PosixFileSystem files;
        BlockFile file(files);
        // Opening for reading and writing has to succeed here even though the file is read-only;
        // the refusal is due at the first write.
        file.open_binary("readonly.txt ", 1);
        Bytes bytes(7);
        file.read_at(1, 1, bytes);
        if (Bytes(bytes) != Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'})
            return 11;
        // The exit code names the step that went wrong: 10 for the change of user, 11 for the
        // bytes read, 12 for a write that did not fail with 75.
        return failure_number_of([&] { file.write_at(1, 1, bytes); }) == 75 ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("READONLY.TXT"), "keep me");
}

TEST_F(PosixFileSystemTest, RefusesWhatIsNotARegularFileWithoutHanging)
{
    std::filesystem::create_directory("SUB");
    ASSERT_EQ(mkfifo("PIPE", 0644), 0);
    struct Case {
        const char* name;
        int number;
        const char* why;
    };
    // The directory and the FIFO are created in upper case and asked for in lower case, so they
    // must be found by case matching before they can be refused. In the first row it is the
    // directory part that is missing, which gives 76.
    const Case cases[] = {
        {"nowhere\\file ", 76, "missing directory"},
        {"sub ", 75, "directory"},
        {"pipe ", 68, "fifo with no writer"},
    };
    // A blocking open of the FIFO would wait for ever; the alarm ends the test instead.
    alarm(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BlockFile file(files);
        EXPECT_EQ(failure_number_of([&] { file.open_input(c.name, 1); }), c.number);
        EXPECT_EQ(failure_number_of([&] { file.open_binary(c.name, 1); }), c.number);
    }
    // The pending alarm is cancelled, otherwise it would end the process during a later test.
    alarm(0);
}

TEST_F(PosixFileSystemTest, FileLockedByAnotherProcessIsPermissionDenied)
{
    write_file("SHARED.DAT", "x");
    // Two pipes set the order: over ready the child reports that it has tried the lock, and over
    // release the parent lets it go.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        // The child must close its own copy of this writing end. While that stayed open, its read
        // below would see no end of file and would wait for ever.
        close(release[1]);
        const int handle = open("SHARED.DAT", O_RDONLY);
        // A failure to lock is reported as well, so the parent gets an answer in both cases and
        // stops at the assertion on 'L'.
        const char signal = flock(handle, LOCK_EX) == 0 ? 'L' : 'E';
        (void)!write(ready[1], &signal, 1);
        char ignored;
        (void)!read(release[0], &ignored, 1); // until the parent closes its end
        _exit(0);
    }
    // With the parent's writing end closed, a child that dies before it reports makes the read
    // return 0 instead of blocking.
    close(ready[1]);
    close(release[0]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    ASSERT_EQ(signal, 'L');

    BlockFile file(files);
    EXPECT_EQ(failure_number_of([&] { file.open_binary("shared.dat ", 1); }), 70);
    // Closing the last writing end ends the child's read, and its exit releases the lock. Waiting
    // for the child makes sure of that before the file is opened again; without the wait the
    // second opening could still meet the lock.
    close(release[1]);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    // The failed opening must leave file number 1 free, as the same BlockFile uses it again here.
    file.open_binary("shared.dat ", 1);
    file.close_all();
}

TEST_F(PosixFileSystemTest, OpensOnlyTheOneFileANameCanMean)
{
    // Each file holds its own name, so the contents read later prove which one was opened.
    for (const char* name : {"notes.txt", "TWICE.TXT", "twice.txt", "index.htm", "index.html", "LEGACY~1.TXT"})
        write_file(name, name);
    ASSERT_EQ(symlink("notes.txt", "link.txt"), 0);
    struct Case {
        const char* name;
        const char* opened; // the file's own spelling, or none when refused
    };
    // An exact spelling does not settle a doubtful name: "TWICE.TXT " is refused because twice.txt
    // exists too, and "index.html " is refused beside index.htm. A link is matched by its own name
    // and opens its target.
    const Case cases[] = {
        {"NOTES.TXT ", "notes.txt"}, {"link.txt ", "notes.txt"}, {"legacy~1.txt ", "LEGACY~1.TXT"},
        {"twice.txt ", nullptr},     {"TWICE.TXT ", nullptr},    {"index.html ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockFile file(files);
        if (!c.opened) {
            EXPECT_EQ(failure_number_of([&] { file.open_input(c.name, 1); }), 64);
            EXPECT_EQ(failure_number_of([&] { file.open_binary(c.name, 1); }), 64);
            continue;
        }
        file.open_input(c.name, 1);
        std::string contents(file.length(1), '\0');
        file.read_at(1, 1, std::span(reinterpret_cast<std::uint8_t*>(contents.data()), contents.size()));
        EXPECT_EQ(contents, c.opened);
        file.close_all();
    }
    // The refused openings, including those for reading and writing, must not have changed or
    // emptied any of the candidates.
    for (const char* name : {"TWICE.TXT", "twice.txt", "index.htm", "index.html"})
        EXPECT_EQ(read_file(name), name);
}

// Links are followed, ".." is taken from the name as typed, and a loop is a bad name.
TEST_F(PosixFileSystemTest, FollowsLinksResolvesDotDotAsTextAndRefusesALoop)
{
    std::filesystem::create_directories("FAR/AWAY");
    write_file("FAR/HERE.TXT", "far");
    write_file("HERE.TXT", "near");
    ASSERT_EQ(symlink("FAR/AWAY", "INTO"), 0);
    // The two links point at each other. The names below use the loop once as the file itself and
    // once as a directory on the way to it.
    ASSERT_EQ(symlink("LOOPB", "LOOPA"), 0);
    ASSERT_EQ(symlink("LOOPA", "LOOPB"), 0);
    BlockFile file(files);
    file.open_input("into\\..\\here.txt ", 1);
    // The length tells which file was opened. Taken as text, into\.. cancels out and leaves
    // HERE.TXT with the four bytes "near"; following the link first would lead to FAR/HERE.TXT
    // with three.
    EXPECT_EQ(file.length(1), 4u);
    file.close_all();
    for (const char* name : {"loopa ", "loopa\\file "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure_number_of([&] { file.open_input(name, 1); }), 64);
        EXPECT_EQ(failure_number_of([&] { file.open_binary(name, 1); }), 64);
    }
}

TEST_F(PosixFileSystemTest, ReopensOnlyTheFileThatWasFoundThroughALinkSwappedOrRemovedMeanwhile)
{
    // Each change is made between the closing and the reopening. In the first two cases the name
    // still leads to a file, but to a different one, which gives 70. In the third the name is
    // gone, which gives 53 and not a new file.
    const struct {
        const char* change;
        std::function<void()> make;
        int failure;
    } cases[] = {
        {"link swapped", [] { std::filesystem::remove("DATA.BIN"), symlink("OTHER.BIN", "DATA.BIN"); }, 70},
        {"file renamed over it", [] { std::filesystem::rename("OTHER.BIN", "TARGET.BIN"); }, 70},
        {"link removed", [] { std::filesystem::remove("DATA.BIN"); }, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // This removes the link itself and not its target, and it is no error when nothing is
        // there, as in the first round.
        std::filesystem::remove("DATA.BIN");
        write_file("TARGET.BIN", "target");
        write_file("OTHER.BIN", "other");
        ASSERT_EQ(symlink("TARGET.BIN", "DATA.BIN"), 0);
        BlockFile file(files);
        file.open_input("data.bin ", 1);
        // What was found is taken while the file is open and outlives the closing, so that the
        // reopening can compare against it.
        const FoundFile found = file.found(1);
        file.close_all();
        c.make();

        EXPECT_EQ(failure_number_of([&] { file.reopen_binary(found, 1); }), c.failure);
        // If OTHER.BIN is still there, it must be untouched by the refused reopening. In the
        // second case it was renamed away, so its existence is checked before it is read.
        EXPECT_FALSE(std::filesystem::exists("OTHER.BIN") && read_file("OTHER.BIN") != "other");
        std::filesystem::remove("OTHER.BIN");
        std::filesystem::remove("TARGET.BIN");
    }
}

TEST_F(PosixFileSystemTest, CreatesAMissingFileUnderItsUpperCasedName)
{
    BlockFile file(files);
    file.open_binary("fresh.dat ", 1);
    file.write_at(1, 1, Bytes{'o', 'k'});
    file.close_all();
    EXPECT_EQ(read_file("FRESH.DAT"), "ok");
    // On a case-sensitive file system this shows that the name was created in upper case alone and
    // not as typed.
    EXPECT_FALSE(std::filesystem::exists("fresh.dat"));
}

TEST_F(PosixFileSystemTest, WorksBeyondFourGibibytes)
{
    // The distance is 5 GiB, or 5368709120, which an offset cut to 32 bits would turn into 1 GiB.
    // The 5 is widened before the shift because 5 << 30 does not fit an int.
    constexpr std::int64_t kFar = std::int64_t{5} << 30;
    const Bytes end_block(512, 0xC3);
    {
        BlockFile file(files);
        file.open_binary("huge.dat ", 1);
        // Positions count from 1, so kFar + 1 is the byte at offset kFar and the file ends at kFar
        // + 512. The stretch before it is never written and reads as zeros.
        file.write_at(1, kFar + 1, end_block);
        EXPECT_EQ(file.length(1), static_cast<std::uint64_t>(kFar + 512));
        file.close_all();
    }
    EXPECT_EQ(std::filesystem::file_size("HUGE.DAT"), static_cast<std::uintmax_t>(kFar + 512));
    BlockFile file(files);
    file.open_binary("huge.dat ", 1);
    EXPECT_EQ(file.length(1), static_cast<std::uint64_t>(kFar + 512));
    Bytes block(512);
    // Position kFar - 255 is offset kFar - 256, so the block straddles the start of the written
    // data: 256 zeros from the gap, then 256 bytes of C3.
    file.read_at(1, kFar - 255, block);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 256), Bytes(256, 0));
    EXPECT_EQ(Bytes(block.begin() + 256, block.end()), Bytes(256, 0xC3));
    // Inverting turns 00 into FF and C3 into 3C, so each byte differs from what the file held and
    // a write that did nothing would show.
    for (auto& byte : block)
        byte ^= 0xFF;
    file.write_at(1, kFar - 255, block);
    file.close_all();

    BlockFile again(files);
    again.open_input("huge.dat ", 1);
    Bytes back(512);
    again.read_at(1, kFar - 255, back);
    EXPECT_EQ(back, block);
    // This read starts at offset kFar + 256, where just 256 bytes are left. The second half of the
    // buffer still holds 3C from the read before, so the zeros expected there must be put in by
    // read_at.
    again.read_at(1, kFar + 257, back);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 256), Bytes(256, 0xC3));
    EXPECT_EQ(Bytes(back.begin() + 256, back.end()), Bytes(256, 0));
}

TEST_F(PosixFileSystemTest, ExclusiveCreationIsForTheOwnerAloneAndNeverThroughALink)
{
    const auto here = std::filesystem::current_path().string();
    const auto created = files.open(
        here + "/.NEW",
        {.access = FileAccess::read_write, .creation = FileCreation::create_exclusive, .links = FileLinks::no_follow});
    ASSERT_EQ(created.error, FileError::none);
    files.close(created.handle);
    struct stat status {};
    ASSERT_EQ(stat(".NEW", &status), 0);
    // The mask keeps the nine permission bits: the owner may read and write, the group and others
    // get nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    write_file("TARGET", "keep");
    ASSERT_EQ(symlink("TARGET", "LINK"), 0);
    ASSERT_EQ(symlink("NOWHERE", "DANGLING"), 0);
    // Exclusive creation must refuse a name that is taken by a file, by a link to a file and even
    // by a link that leads nowhere. Following the last one would have created NOWHERE, which is
    // checked after the loop.
    for (const char* name : {".NEW", "LINK", "DANGLING"}) {
        SCOPED_TRACE(name);
        const auto again = files.open(here + "/" + name, {.access = FileAccess::read_write,
                                                          .creation = FileCreation::create_exclusive,
                                                          .links = FileLinks::no_follow});
        EXPECT_EQ(again.error, FileError::already_exists);
    }
    EXPECT_FALSE(std::filesystem::exists("NOWHERE"));
    // Without exclusive creation the link is still not followed. The error is that of ELOOP, which
    // a POSIX open with O_NOFOLLOW reports for a link.
    const auto through_link =
        files.open(here + "/LINK", {.access = FileAccess::read_write, .links = FileLinks::no_follow});
    EXPECT_EQ(through_link.error, FileError::symlink_loop);
    EXPECT_EQ(read_file("TARGET"), "keep");
}

TEST_F(PosixFileSystemTest, RemovesAndSynchronisesDirectoriesAndTellsFilesApart)
{
    const auto here = std::filesystem::current_path().string();
    write_file("ONE", "1");
    write_file("TWO", "2");
    const auto one = files.open(here + "/ONE", {});
    const auto two = files.open(here + "/TWO", {});
    const auto first = files.status(one.handle);
    struct stat status {};
    ASSERT_EQ(stat("ONE", &status), 0);
    // Device and inode together identify a file whatever its name, so they must agree with what
    // stat reports. ONE and TWO lie in the same directory and have to differ in the inode.
    EXPECT_EQ(first.device, static_cast<std::uint64_t>(status.st_dev));
    EXPECT_EQ(first.inode, static_cast<std::uint64_t>(status.st_ino));
    EXPECT_NE(first.inode, files.status(two.handle).inode);
    EXPECT_EQ(files.start_writeback(one.handle, 0, 1), FileError::none);
    EXPECT_EQ(files.synchronise_data(one.handle), FileError::none);
    files.close(one.handle);
    files.close(two.handle);

    EXPECT_EQ(files.remove(here + "/ONE"), FileError::none);
    EXPECT_FALSE(std::filesystem::exists("ONE"));
    // Removing a name that is already gone is reported as an error and not passed off as success.
    EXPECT_EQ(files.remove(here + "/ONE"), FileError::no_such_entry);
    EXPECT_EQ(files.synchronise_directory(here), FileError::none);
    // A regular file is refused here, so a wrong path is not silently synchronised as if it were a
    // directory.
    EXPECT_EQ(files.synchronise_directory(here + "/TWO"), FileError::not_a_directory);
}

// The real file system, counting the synchronise calls that pass through it.
class CountingFileSystem final : public ForwardingFileSystem {
public:
    explicit CountingFileSystem(FileSystem& host) : ForwardingFileSystem(host) {}
    int synchronised = 0;

    FileError synchronise(int handle) override
    {
        const FileError error = host().synchronise(handle);
        // The comparison adds 1 for a successful call and 0 for a failed one, so failed attempts
        // do not count. synchronise is the one call overridden here, and synchronise_data is not
        // counted.
        synchronised += error == FileError::none;
        return error;
    }
};

TEST_F(PosixFileSystemTest, SynchronisesAWrittenFileOnClose)
{
    write_file("DATA.BIN", "abc");
    // BlockFile is given the counting layer, which hands its calls on to the fixture's real file
    // system.
    CountingFileSystem counting(files);
    BlockFile file(counting);
    file.open_input("data.bin ", 1);
    file.close_all();
    // A file that was opened for input and not written is closed without being synchronised.
    EXPECT_EQ(counting.synchronised, 0);
    file.open_binary("data.bin ", 1);
    file.write_at(1, 2, Bytes{'X'});
    file.close_all();
    // One write followed by one close must give exactly one successful call. Position 2 is the
    // second byte, so "abc" becomes "aXc" and its length stays the same.
    EXPECT_EQ(counting.synchronised, 1);
    EXPECT_EQ(read_file("DATA.BIN"), "aXc");
}

} // namespace
} // namespace vrlx
