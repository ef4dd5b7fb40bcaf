// New files on the real file system: exclusive creation, renaming without replacing, removal.
#include "core/platform/posix/posix_output_files.h"

#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace vrlx {
namespace {

using testing::read_file;
using testing::ScratchDirectory;
using testing::write_file;

// Each test builds a fresh ScratchDirectory and a PosixOutputFiles, acts on real paths in it, and
// checks the result by reading the file back or asking the same object for its status. A file is
// made by create_exclusive, whose handle then goes to write_all, synchronise or set_permissions
// and ends in close. Creation is asserted rather than expected, because the later steps have no
// usable handle without it. Renaming, link resolution and status work on path strings and need no
// open file.
TEST(PosixOutputFiles, CreatesOnlyWhereNothingIs)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const std::string path = (directory / "new").string();
    const auto created = files.create_exclusive(path, 0666);
    ASSERT_EQ(created.error, FileError::none);
    const std::string text = "bytes";
    EXPECT_EQ(files.write_all(created.handle, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              FileError::none);
    EXPECT_EQ(files.synchronise(created.handle), FileError::none);
    EXPECT_EQ(files.close(created.handle), FileError::none);
    EXPECT_EQ(read_file(path), "bytes");

    // The path now holds a finished file, so the second creation must report that through
    // already_exists. The handle is -1, which leaves the caller nothing to close.
    const auto again = files.create_exclusive(path, 0666);
    EXPECT_TRUE(again.already_exists);
    EXPECT_EQ(again.handle, -1);
}

TEST(PosixOutputFiles, RenamesWithoutReplacingUnlessAllowed)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const std::string from = (directory / "from").string();
    const std::string to = (directory / "to").string();
    write_file(from, "new");
    write_file(to, "old");
    // Both names exist here. The refused rename must leave the source in place as well as the
    // target, since the allowed rename below moves that same source.
    EXPECT_TRUE(files.rename(from, to, Replacing::refused).target_exists);
    EXPECT_EQ(read_file(to), "old");
    EXPECT_EQ(files.rename(from, to, Replacing::allowed).error, FileError::none);
    EXPECT_EQ(read_file(to), "new");
    EXPECT_EQ(files.status(from).kind, PathKind::missing);
    // A directory is synchronised by path, while synchronise takes an open handle. On POSIX
    // systems a rename is a change to the directory, so flushing the file alone need not make the
    // new name durable.
    EXPECT_EQ(files.synchronise_directory(directory.path().string()), FileError::none);
    EXPECT_EQ(files.remove(to), FileError::none);
    EXPECT_EQ(files.status(to).kind, PathKind::missing);
}

TEST(PosixOutputFiles, KnowsOneFileUnderTwoNames)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    write_file(directory / "file", "x");
    const auto direct = files.status((directory / "file").string());
    // The extra "." gives a different string for the same file, so comparing paths would call them
    // two files while the inode shows one.
    const auto roundabout = files.status((directory / "." / "file").string());
    EXPECT_EQ(direct.kind, PathKind::regular);
    EXPECT_EQ(direct.inode, roundabout.inode);
    EXPECT_EQ(files.status(directory.path().string()).kind, PathKind::directory);
}

TEST(PosixOutputFiles, FollowsLinksAtTheEndOfAPathFromEachLinksOwnDirectory)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const std::string root = directory.path().string();
    std::filesystem::create_directory(directory / "sub");
    write_file(directory / "sub" / "file", "x");
    std::filesystem::create_symlink("file", directory / "sub" / "near"); // relative to sub/
    std::filesystem::create_symlink("sub/near", directory / "far"); // a chain of two
    std::filesystem::create_symlink(root + "/sub/file", directory / "absolute");
    std::filesystem::create_symlink("nowhere", directory / "dangling");
    std::filesystem::create_symlink("loop", directory / "loop");
    // A relative target counts from the directory of the link that holds it. For "far", the first
    // step gives root/sub/near, and "file" read there gives root/sub/file; joined to root it would
    // wrongly give root/file. A name with nothing behind it is no error: "dangling" and "missing"
    // resolve to the path where a file would be.
    const struct {
        const char* path;
        std::string resolved;
        FileError error;
    } cases[] = {
        {"far", root + "/sub/file", FileError::none},     {"absolute", root + "/sub/file", FileError::none},
        {"dangling", root + "/nowhere", FileError::none}, {"sub/file", root + "/sub/file", FileError::none},
        {"missing", root + "/missing", FileError::none},  {"loop", root + "/loop", FileError::symlink_loop},
    };
    for (const auto& link : cases) {
        SCOPED_TRACE(link.path);
        const auto resolved = files.resolve_links(root + "/" + link.path);
        EXPECT_EQ(resolved.error, link.error);
        // After a loop only the error counts, so the path that comes with it is left unchecked.
        if (link.error == FileError::none) {
            EXPECT_EQ(resolved.path, link.resolved);
        }
    }
    // Resolving this link succeeds, so status is what tells a link to nothing from a name that is
    // simply missing.
    EXPECT_EQ(files.status(root + "/dangling").kind, PathKind::dangling_link);
}

TEST(PosixOutputFiles, CreatesAPrivateFilePrivateFromTheStart)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const std::string path = (directory / "private").string();
    // With no umask to narrow it, only the bits asked for keep others out.
    const mode_t saved = ::umask(0);
    // The umask belongs to the whole process. It is put back before the assertion below, because a
    // failing ASSERT leaves the function at once and later tests would run with a mask of 0.
    const auto created = files.create_exclusive(path, 0600);
    ::umask(saved);
    ASSERT_EQ(created.error, FileError::none);
    EXPECT_EQ(files.status(path).permissions, 0600u);
    EXPECT_EQ(files.close(created.handle), FileError::none);
}

TEST(PosixOutputFiles, SetsExactlyTheBitsAskedForWhateverTheUmask)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const std::string path = (directory / "new").string();
    // The file starts narrow and is widened through its handle. A umask such as 022 would cut 0666
    // down to 0644 at creation, so reading back 0666 shows that the bits were set explicitly.
    const auto created = files.create_exclusive(path, 0600);
    ASSERT_EQ(created.error, FileError::none);
    EXPECT_EQ(files.set_permissions(created.handle, 0666), FileError::none);
    EXPECT_EQ(files.close(created.handle), FileError::none);
    EXPECT_EQ(files.status(path).permissions, 0666u);
}

TEST(PosixOutputFiles, AnUnnamedFileHasANameOnlyOnceLinked)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const auto created = files.create_unnamed(directory.path().string(), 0600);
    if (created.error == FileError::unsupported)
        GTEST_SKIP() << "the file system here has no unnamed files";
    ASSERT_EQ(created.error, FileError::none);
    const std::string text = "bytes";
    EXPECT_EQ(files.write_all(created.handle, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              FileError::none);
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
    write_file(directory / "taken", "old");
    EXPECT_TRUE(files.link_into_place(created.handle, (directory / "taken").string()).target_exists);
    EXPECT_EQ(files.link_into_place(created.handle, (directory / "new").string()).error, FileError::none);
    EXPECT_EQ(files.close(created.handle), FileError::none);
    EXPECT_EQ(read_file(directory / "new"), "bytes");
    EXPECT_EQ(read_file(directory / "taken"), "old");

    // Closed before it was linked, it leaves nothing.
    const auto dropped = files.create_unnamed(directory.path().string(), 0600);
    ASSERT_EQ(dropped.error, FileError::none);
    EXPECT_EQ(files.close(dropped.handle), FileError::none);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 2);
}

// A file is abandoned when no handle holds it and it has been quiet for a minute.
TEST(PosixOutputFiles, RemovesOnlyAFileThatNoRunHolds)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const auto quiet_since = [](const std::string& path, int seconds) {
        const struct timespec times[2] = {{.tv_sec = ::time(nullptr) - seconds, .tv_nsec = 0},
                                          {.tv_sec = ::time(nullptr) - seconds, .tv_nsec = 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    const std::string held = (directory / "held").string();
    const auto created = files.create_exclusive(held, 0600);
    ASSERT_EQ(created.error, FileError::none);
    quiet_since(held, 3600);
    EXPECT_FALSE(files.remove_abandoned(held));

    const std::string fresh = (directory / "fresh").string();
    write_file(fresh, "x");
    EXPECT_FALSE(files.remove_abandoned(fresh));

    EXPECT_EQ(files.close(created.handle), FileError::none);
    EXPECT_TRUE(files.remove_abandoned(held));
    EXPECT_EQ(files.status(held).kind, PathKind::missing);
    EXPECT_EQ(files.status(fresh).kind, PathKind::regular);
    EXPECT_FALSE(files.remove_abandoned((directory / "missing").string()));
}

} // namespace
} // namespace vrlx
