// The built tools against names and streams that could make them rewrite the wrong file or
// damage one silently: case twins, cut names that name another file, links.
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;

class FileSafety : public ::testing::Test {
protected:
    ToolResult run_binary(const std::vector<std::string>& arguments)
    {
        return run_tool(VRLX_BINARY_TOOL, arguments, m_directory.path());
    }
    ToolResult run_text(const std::vector<std::string>& arguments)
    {
        return run_tool(VRLX_TEXT_TOOL, arguments, m_directory.path());
    }
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    ScratchDirectory m_directory;
};

TEST_F(FileSafety, NameThatCouldMeanAnotherFileIsRefusedAndNothingIsTouched)
{
    const struct {
        std::vector<std::string> files;
        const char* name;
    } cases[] = {
        {{"data.bin", "DATA.BIN"}, "data.bin"},
        {{"data.bin", "DATA.BIN"}, "DATA.BIN"},
        {{"index.htm", "index.html"}, "index.html"},
        {{"index.html"}, "index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : c.files)
            write_file(file(name), name);

        const ToolResult binary = run_binary({c.name, "5"});
        const ToolResult text = run_text({"E", c.name, "5"});

        EXPECT_EQ(binary.exit_status, 64);
        EXPECT_NE(binary.output.find("Bad file name in module VRLX"), std::string::npos) << binary.output;
        EXPECT_EQ(text.exit_status, 64);
        EXPECT_NE(text.output.find("Vorlix can't understand "), std::string::npos) << text.output;
        for (const auto& name : c.files) {
            EXPECT_EQ(read_file(file(name)), name);
            std::filesystem::remove(file(name));
        }
    }
}

} // namespace
} // namespace vrlx
