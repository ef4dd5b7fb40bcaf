// A new file appears whole, under its name, only after its bytes are durable; a failure
// leaves neither it nor a temporary file, and a run killed before it could clean up leaves
// what the next run removes.
#include "vorlix/atomic_file.h"

#include "tests/vorlix/fake_host.h"
#include "vorlix/vorlix_failure.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vrlx {
namespace {

using testing::bytes_of;
using testing::FakeFiles;

// The file systems with files that have no name, and those without.
class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { files.unnamed_files = GetParam(); }
    // What the files made are called in the log, in order.
    std::vector<std::string> created() const
    {
        std::vector<std::string> paths;
        for (const auto& line : files.log()) {
            if (line.starts_with("create-unnamed "))
                paths.push_back(line.substr(line.find(" (") + 1));
            else if (line.starts_with("create "))
                paths.push_back(line.substr(std::string("create ").size()));
        }
        return paths;
    }

    FakeFiles files;
};

INSTANTIATE_TEST_SUITE_P(Unnamed, AtomicFileTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(AtomicFileTest, WritesBesideThenSyncsNamesAndSyncsTheDirectory)
{
    files.add_directory("/work/out");
    {
        AtomicFile file(files, "out/result.txt", Replacing::refused);
        file.write(bytes_of("hello "));
        file.write(bytes_of("world"));
        EXPECT_FALSE(files.exists("out/result.txt"));
        if (GetParam()) {
            EXPECT_TRUE(files.names_in("out").empty());
        }
        file.finish();
    }
    EXPECT_EQ(testing::text_of(files.contents("out/result.txt")), "hello world");
    EXPECT_EQ(files.names_in("out"), (std::vector<std::string>{"result.txt"}));

    ASSERT_FALSE(created().empty());
    const std::string temporary = created().front();
    const std::vector<std::string> expected_end{
        "sync " + temporary,
        GetParam() ? "link /work/out/result.txt" : "rename " + temporary + " /work/out/result.txt",
        "sync-dir /work/out",
    };
    const auto& log = files.log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), expected_end);
    if (!GetParam()) {
        EXPECT_TRUE(temporary.starts_with("/work/out/.result.txt.vorlix-"));
    }
}

TEST_P(AtomicFileTest, LeavesNothingAfterAFailedWrite)
{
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

TEST_P(AtomicFileTest, NeverReplacesAFileThatAppearedMeanwhileUnlessAllowed)
{
    {
        AtomicFile file(files, "result", Replacing::refused);
        file.write(bytes_of("new"));
        files.add_file("result", bytes_of("old"));
        EXPECT_THROW(file.finish(), VorlixFailure);
    }
    EXPECT_EQ(testing::text_of(files.contents("result")), "old");
    EXPECT_EQ(files.names_in("/work"), (std::vector<std::string>{"result"}));

    {
        AtomicFile file(files, "result", Replacing::allowed);
        file.write(bytes_of("new"));
        file.finish();
    }
    EXPECT_EQ(testing::text_of(files.contents("result")), "new");
    EXPECT_EQ(files.names_in("/work"), (std::vector<std::string>{"result"}));
    EXPECT_EQ(files.open_handles(), 0);
}

TEST_P(AtomicFileTest, AnUnfinishedFileIsRemoved)
{
    {
        AtomicFile file(files, "result", Replacing::refused);
        file.write(bytes_of("partial"));
    }
    EXPECT_TRUE(files.names_in("/work").empty());
    EXPECT_EQ(files.open_handles(), 0);
}

// The new file holds the plain text before it has its name: made wider and narrowed after,
// it could be opened by others in between and read as it is written.
TEST_P(AtomicFileTest, MakesTheNewFileWithTheModeItWillHave)
{
    const AtomicFile file(files, "result", Replacing::refused, 0600);
    const AtomicFile from_a_stream(files, "other", Replacing::refused, std::nullopt);
    ASSERT_EQ(created().size(), 2u);
    EXPECT_EQ(files.created_permissions(created()[0]), 0600u);
    EXPECT_EQ(files.created_permissions(created()[1]), 0666u);
}

// Only vorlix's own hidden names, and only those that no run holds.
TEST(AtomicFileLeftovers, RemovesOnlyTheHiddenFilesOfStoppedRuns)
{
    FakeFiles files;
    files.add_directory("/work/out");
    for (const auto* name : {".result.txt.vorlix-1a2b3c", ".x.vorlix-000000", "result.txt.vorlix-1a2b3c",
                             ".result.txt.vorlix-1a2b3", ".result.txt.vorlix-1A2B3C", ".vorlix-123456", "notes.txt"})
        files.add_file(std::string("out/") + name, bytes_of("partial"));
    const AtomicFile live(files, "out/live.txt", Replacing::refused);

    EXPECT_EQ(remove_leftovers(files, files, "out"),
              (std::vector<std::string>{"out/.result.txt.vorlix-1a2b3c", "out/.x.vorlix-000000"}));
    const auto names = files.names_in("out");
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const auto& name) { return name.starts_with(".live.txt.vorlix-"); }),
              1);
}

} // namespace
} // namespace vrlx
