// The trap catches a failure of the one service it is armed around, and nothing else.
#include "legacy/failure_trap.h"

#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vrlx {
namespace {

TEST(FailureTrap, RecordsTheNumberOfACaughtFailure)
{
    FailureTrap trap;
    EXPECT_FALSE(trap.catches([] {}));
    EXPECT_TRUE(trap.catches([] { throw RunTimeFailure(64); }));
    EXPECT_EQ(trap.failure_number(), 64);
    EXPECT_EQ(trap.failure_number(), 64) << "the same number on every request";
}

TEST(FailureTrap, LetsEverythingElsePass)
{
    FailureTrap trap;
    EXPECT_THROW(trap.catches([] { throw std::runtime_error("not a run-time failure"); }), std::runtime_error);
    trap.catches([] { throw RunTimeFailure(53); });
    EXPECT_EQ(trap.failure_number(), 53);
}

TEST(FailureTrap, CaughtOpenLeavesTheFileNumberFree)
{
    testing::FakeFileSystem files;
    files.add_directory("/f");
    files.set_current_directory("/f");
    files.add_special("/f/PIPE", FileKind::fifo);
    files.add_file("/f/REAL");
    BlockFile file(files);
    FailureTrap trap;
    EXPECT_TRUE(trap.catches([&] { file.open_input("pipe ", 1); }));
    EXPECT_EQ(trap.failure_number(), 68);
    EXPECT_EQ(files.open_handles(), 0);
    file.open_input("real ", 1);
    file.close_all();
}

} // namespace
} // namespace vrlx
