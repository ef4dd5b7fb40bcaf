// New files on the real file system: exclusive creation, renaming without replacing, removal.
#include "core/platform/posix/posix_output_files.h"

#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

using testing::read_file;
using testing::ScratchDirectory;
using testing::write_file;

TEST(PosixOutputFiles, CreatesOnlyWhereNothingIs)
{
    ScratchDirectory directory;
    PosixOutputFiles files;
    const std::string path = (directory / "new").string();
    const auto created = files.create_exclusive(path);
    ASSERT_EQ(created.error, FileError::none);
    const std::string text = "bytes";
    EXPECT_EQ(files.write_all(created.handle, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              FileError::none);
    EXPECT_EQ(files.synchronise(created.handle), FileError::none);
    EXPECT_EQ(files.close(created.handle), FileError::none);
    EXPECT_EQ(read_file(path), "bytes");

    const auto again = files.create_exclusive(path);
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
    EXPECT_TRUE(files.rename(from, to, Replacing::refused).target_exists);
    EXPECT_EQ(read_file(to), "old");
    EXPECT_EQ(files.rename(from, to, Replacing::allowed).error, FileError::none);
    EXPECT_EQ(read_file(to), "new");
    EXPECT_EQ(files.status(from).kind, PathKind::missing);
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
    const auto roundabout = files.status((directory / "." / "file").string());
    EXPECT_EQ(direct.kind, PathKind::regular);
    EXPECT_EQ(direct.inode, roundabout.inode);
    EXPECT_EQ(files.status(directory.path().string()).kind, PathKind::directory);
}

} // namespace
} // namespace vrlx
