// A new file appears whole, under its name, only after its bytes are durable; a failure
// leaves neither it nor the temporary file.
#include "vorlix/atomic_file.h"

#include "tests/vorlix/fake_host.h"
#include "vorlix/vorlix_failure.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

using testing::bytes_of;
using testing::FakeFiles;

// Runs AtomicFile over FakeFiles and judges it by the fake's call log, its files and its open
// handles. Writes go to a temporary file in the target's directory, finish() syncs it and renames
// it into place, and a file that is never finished is removed. Several tests put the object in an
// inner scope because its destructor has to run before the directory is checked.
TEST(AtomicFile, WritesBesideThenSyncsRenamesAndSyncsTheDirectory)
{
    FakeFiles files;
    files.add_directory("/work/out");
    {
        AtomicFile file(files, "out/result.txt", Replacing::refused);
        file.write(bytes_of("hello "));
        file.write(bytes_of("world"));
        EXPECT_FALSE(files.exists("out/result.txt"));
        file.finish();
    }
    EXPECT_EQ(testing::text_of(files.contents("out/result.txt")), "hello world");
    EXPECT_EQ(files.names_in("out"), (std::vector<std::string>{"result.txt"}));

    const auto& log = files.log();
    // One create, two writes, a sync, a rename and a directory sync make six, which leaves no room
    // for a chmod or a remove. The writes are entries 1 and 2.
    ASSERT_EQ(log.size(), 6u);
    // The end of the temporary name is not fixed by the test, so the whole name is read back from
    // the log.
    const std::string temporary = log[0].substr(std::string("create ").size());
    EXPECT_TRUE(temporary.starts_with("/work/out/.result.txt.vorlix-"));
    EXPECT_EQ(log[3], "sync " + temporary);
    EXPECT_EQ(log[4], "rename " + temporary + " /work/out/result.txt");
    EXPECT_EQ(log[5], "sync-dir /work/out");
}

TEST(AtomicFile, LeavesNothingAfterAFailedWrite)
{
    FakeFiles files;
    // Calls are counted from 1, so "first" is already in the temporary file when "second" fails.
    // The cleanup therefore has a partly written file to remove.
    files.fail_write(2, FileError::no_space);
    try {
        AtomicFile file(files, "result", Replacing::refused);
        file.write(bytes_of("first"));
        file.write(bytes_of("second"));
        ADD_FAILURE() << "the full disk went unnoticed";
    } catch (const VorlixFailure& failure) {
        EXPECT_EQ(failure.subject(), "result");
        EXPECT_EQ(failure.detail(), "cannot write: No space left on device");
    }
    EXPECT_TRUE(files.names_in("/work").empty());
    EXPECT_EQ(files.open_handles(), 0);
}

TEST(AtomicFile, NeverReplacesAFileThatAppearedMeanwhileUnlessAllowed)
{
    FakeFiles files;
    {
        AtomicFile file(files, "result", Replacing::refused);
        file.write(bytes_of("new"));
        // The file appears after the AtomicFile was made, so a check at construction could not see
        // it; the refusal has to come at finish().
        files.add_file("result", bytes_of("old"));
        EXPECT_THROW(file.finish(), VorlixFailure);
    }
    EXPECT_EQ(testing::text_of(files.contents("result")), "old");
    EXPECT_EQ(files.names_in("/work"), (std::vector<std::string>{"result"}));

    AtomicFile file(files, "result", Replacing::allowed);
    file.write(bytes_of("new"));
    file.finish();
    EXPECT_EQ(testing::text_of(files.contents("result")), "new");
}

TEST(AtomicFile, AnUnfinishedFileIsRemoved)
{
    FakeFiles files;
    {
        AtomicFile file(files, "result", Replacing::refused);
        file.write(bytes_of("partial"));
    }
    EXPECT_TRUE(files.names_in("/work").empty());
}

// The temporary file holds the plain text before its rename: made wider and narrowed after,
// it could be opened by others in between and read as it is written.
TEST(AtomicFile, MakesTheTemporaryFileWithTheModeItWillHave)
{
    FakeFiles files;
    AtomicFile file(files, "result", Replacing::refused, 0600);
    const std::string temporary = files.log().front().substr(std::string("create ").size());
    EXPECT_EQ(files.created_permissions(temporary), 0600u);

    AtomicFile from_a_stream(files, "other", Replacing::refused, std::nullopt);
    // The first AtomicFile is still alive here, so its removal cannot be the last log entry, and
    // back() is the second file's create.
    const std::string second = files.log().back().substr(std::string("create ").size());
    EXPECT_EQ(files.created_permissions(second), 0666u);
}

} // namespace
} // namespace vrlx
