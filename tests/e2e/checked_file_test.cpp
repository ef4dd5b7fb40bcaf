// Both tools over the fake file system when the name changes between the existence check and
// the open for rewriting: the file the check found is rewritten, or none.
#include "binary_tool/binary_tool.h"
#include "core/platform/platform.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"
#include "text_tool/text_tool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vrlx {
namespace {

using testing::FakeCall;
using testing::FakeFileSystem;
using testing::FakeOperation;
using testing::FakeTerminal;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPath = "/DATA.BIN";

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
    const struct {
        const char* tool;
        std::function<int(Platform&)> run;
        std::vector<std::string> arguments;
    } tools[] = {
        {"VRLX", [](Platform& platform) { return run_binary_tool(platform); }, {"data.bin", "5"}},
        {"VRLXT", [](Platform& platform) { return run_text_tool(platform); }, {"E", "data.bin", "5"}},
    };
    for (const auto& tool : tools) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(tool.tool) + ": " + c.change);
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
            FakeTerminal terminal;
            Platform platform{tool.arguments, file_system, terminal};

            const int status = tool.run(platform);

            EXPECT_EQ(status, c.status);
            EXPECT_NE(terminal.output.find(c.message), std::string::npos) << terminal.output;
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
