// The file standard output writes into is never opened as a data file, and the refusal moves
// the output to standard error.
#include "core/files/output_guard.h"

#include "core/files/block_file.h"
#include "tests/support/failure_number.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

// Opens files through a BlockFile whose OutputGuard knows a fake file system and a fake terminal.
// Each test names the file that standard output writes into by setting the terminal's
// output_file_identity before it builds the guard, then looks at the failure number, the
// terminal's diverted flag and the state of the files.
class OutputGuardTest : public ::testing::Test {
protected:
    OutputGuardTest()
    {
        files.add_file("/w/DATA.BIN", {1, 2, 3});
        files.add_file("/w/OTHER.BIN", {4});
        files.set_current_directory("/w");
    }

    testing::FakeFileSystem files;
    testing::FakeTerminal terminal;
};

TEST_F(OutputGuardTest, RefusesTheOutputsFileWithEitherOpenAndDivertsTheOutput)
{
    // The output's file is given by identity, while the opens below use the typed name "data.bin
    // ", so the two must be matched after the name has been looked up.
    terminal.output_file_identity = files.identity("/w/DATA.BIN");
    OutputGuard guard(files, terminal);
    BlockFile file(guard);
    EXPECT_EQ(failure_number_of([&] { file.open_input("data.bin ", 1); }), 70);
    EXPECT_TRUE(terminal.diverted);
    // The first refusal has already diverted the output, yet the file stays refused.
    EXPECT_EQ(failure_number_of([&] { file.open_binary("data.bin ", 1); }), 70);
    // A refusal must leave nothing behind: no open handle, no write and the old contents.
    EXPECT_EQ(files.open_handles(), 0);
    EXPECT_EQ(files.count(testing::FakeOperation::write), 0);
    EXPECT_EQ(files.contents("/w/DATA.BIN"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(OutputGuardTest, OpensEveryOtherFileAndLeavesTheOutputAlone)
{
    for (const bool output_is_a_file : {true, false}) {
        SCOPED_TRACE(output_is_a_file);
        if (output_is_a_file)
            terminal.output_file_identity = files.identity("/w/OTHER.BIN");
        OutputGuard guard(files, terminal);
        BlockFile file(guard);
        file.open_binary("data.bin ", 1);
        file.close_all();
        EXPECT_FALSE(terminal.diverted);
    }
}

} // namespace
} // namespace vrlx
