// Every front end over the fake file system when the name changes between the check of the
// file and the open for rewriting (for the legacy tools while the pens are read, for vorlix
// while they are prompted for): the file the check found is rewritten, or none.
#include "tests/e2e/front_end_run.h"
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrlx {
namespace {

using testing::FakeCall;
using testing::FakeFileSystem;
using testing::FakeOperation;
using testing::FrontEnd;
using testing::FrontEndRun;
using testing::RewriteCommand;
using Bytes = std::vector<std::uint8_t>;

const std::string kPath = testing::kDataPath;

TEST(CheckedFile, NameThatChangesAfterTheCheckRewritesNothing)
{
    const Bytes original(3000, 7);
    const Bytes intruder(2000, 9);
    const struct {
        const char* change;
        bool removed;
        int status;
        const char* message;
    } changes[] = {
        {"another file put under the name", false, 70, "Permission denied"},
        {"file removed", true, 53, "File not found"},
    };
    const RewriteCommand commands[] = {
        {.kind = {CipherFormat::binary}, .pens = {5.0f}, .sizes = {}},
        {.kind = {CipherFormat::text, Direction::encrypt}, .pens = {5.0f}, .sizes = {}},
    };
    std::vector<std::pair<FrontEnd, RewriteCommand>> runs;
    for (const auto& command : commands) {
        for (const FrontEnd& front_end : testing::front_ends_for(command.kind.format))
            runs.emplace_back(front_end, command);
    }
    for (const auto& [front_end, command] : runs) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(front_end.name) + " " + std::string(command.kind.tool()) + ": " + c.change);
            FakeFileSystem file_system;
            file_system.add_file(kPath, original);
            int opens = 0;
            // The first open is the existence check; the name changes before the second.
            file_system.watch_calls([&](const FakeCall& call) {
                if (call.operation != FakeOperation::open || call.path != kPath || ++opens != 2)
                    return;
                if (c.removed)
                    file_system.remove_entry(kPath);
                else
                    file_system.add_file(kPath, intruder);
            });

            const FrontEndRun run = front_end.run(file_system, command, no_interruption());

            EXPECT_EQ(run.status, front_end.status_for_failure(c.status));
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
            if (c.removed)
                EXPECT_FALSE(file_system.exists(kPath)) << "a file was created";
            else
                EXPECT_EQ(file_system.contents(kPath), intruder);
            EXPECT_EQ(file_system.open_handles(), 0);
        }
    }
}

} // namespace
} // namespace vrlx
