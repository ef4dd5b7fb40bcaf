// The built tools against names and streams that could make them rewrite the wrong file or
// damage one silently, or show its pens: case twins, cut names that name another file, links,
// the process list.
#include "tests/support/expected_output.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;
using namespace std::string_literals;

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

// What the process list shows while a run waits on its output: the pens starred, the rest as
// typed, and the run still uses the pens as typed.
TEST_F(FileSafety, PensAreGoneFromTheProcessListDuringTheRun)
{
    const std::string plain = random_bytes(3 << 20, 7);
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string listed;
    } cases[] = {
        {VRLX_BINARY_TOOL, {"big.dat", "1234.5", "0.25"}, "big.dat\0******\0****\0"s},
        {VRLX_TEXT_TOOL, {"e", "big.dat", "1234.5 0.25"}, "e\0big.dat\0****** ****\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        write_file(file("BIG.DAT"), plain);
        RunningTool tool(c.program, c.arguments, m_directory.path());
        tool.wait_for_output();

        EXPECT_EQ(tool.command_line(), std::string(c.program) + '\0' + c.listed);

        const ToolResult result = tool.finish();
        EXPECT_EQ(result.exit_status, 0);
        const std::uint32_t pens[] = {0x449A5000, 0x3E800000};
        if (c.program == std::string(VRLX_BINARY_TOOL))
            EXPECT_EQ(read_file(file("BIG.DAT")), xor_with_pens(plain, pens));
        else
            EXPECT_EQ(read_file(file("BIG.DAT")), shift_with_pens(plain, pens, TextDirection::encrypt));
    }
}

// VRLX F 5 >> F would encrypt the tool's own messages into F; the run is refused before it
// writes anything, and its report goes to standard error, or nowhere when that is F too.
TEST_F(FileSafety, StandardOutputIntoTheDataFileIsRefusedAndTheFileUntouched)
{
    const std::string plain = random_bytes(3000, 8);
    write_file(file("DATA.BIN"), plain);
    ASSERT_EQ(symlink("DATA.BIN", file("ALIAS.BIN").c_str()), 0);
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        const char* output_file;
        ErrorStream error_stream;
        const char* report;
    } cases[] = {
        {VRLX_BINARY_TOOL, {"data.bin", "5"}, "DATA.BIN", ErrorStream::captured, "Permission denied in module VRLX"},
        {VRLX_BINARY_TOOL, {"data.bin", "5"}, "ALIAS.BIN", ErrorStream::captured, "Permission denied in module VRLX"},
        {VRLX_BINARY_TOOL, {"alias.bin", "5"}, "DATA.BIN", ErrorStream::into_output, nullptr},
        {VRLX_TEXT_TOOL,
         {"E", "data.bin", "5"},
         "DATA.BIN",
         ErrorStream::captured,
         "You have committed unpardonable error # 70 "},
        {VRLX_TEXT_TOOL, {"E", "data.bin", "5"}, "DATA.BIN", ErrorStream::into_output, nullptr},
        // An echo longer than the console's buffer goes out before the file is checked.
        {VRLX_TEXT_TOOL,
         {"E", "data.bin", "5", std::string(100000, '7')},
         "DATA.BIN",
         ErrorStream::captured,
         "You have committed unpardonable error # 70 "},
        {VRLX_TEXT_TOOL,
         {"E", "data.bin", "5", std::string(100000, '7')},
         "DATA.BIN",
         ErrorStream::into_output,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " >> " + c.output_file);
        const ToolResult result =
            run_tool_appending_to(c.program, c.arguments, m_directory.path(), file(c.output_file), c.error_stream);
        EXPECT_EQ(result.exit_status, 70);
        EXPECT_EQ(read_file(file("DATA.BIN")), plain);
        if (c.report != nullptr) {
            EXPECT_TRUE(result.output.starts_with("Vorlix at your service.")) << result.output;
            EXPECT_NE(result.output.find(c.report), std::string::npos) << result.output;
        }
    }

    write_file(file("LOG.TXT"), "");
    const ToolResult elsewhere = run_tool_appending_to(VRLX_BINARY_TOOL, {"data.bin", "5"}, m_directory.path(),
                                                       file("LOG.TXT"), ErrorStream::captured);
    EXPECT_EQ(elsewhere.exit_status, 0);
    EXPECT_EQ(elsewhere.output, "");
    EXPECT_TRUE(read_file(file("LOG.TXT")).starts_with("Vorlix at your service."));
    EXPECT_NE(read_file(file("DATA.BIN")), plain);

    // Held output all reaches another file, also when no file is ever opened.
    write_file(file("LOG.TXT"), "");
    const ToolResult long_echo = run_tool_appending_to(VRLX_TEXT_TOOL, {"E", "data.bin", std::string(100000, '7')},
                                                       m_directory.path(), file("LOG.TXT"), ErrorStream::captured);
    EXPECT_NE(long_echo.exit_status, 70); // the pen itself is too long a number
    EXPECT_NE(read_file(file("LOG.TXT")).find(std::string(100000, '*') + "\r\n"), std::string::npos);
    write_file(file("LOG.TXT"), "");
    const ToolResult usage = run_tool_appending_to(VRLX_TEXT_TOOL, {std::string(100000, '7')}, m_directory.path(),
                                                   file("LOG.TXT"), ErrorStream::captured);
    EXPECT_EQ(usage.exit_status, 2);
    EXPECT_NE(read_file(file("LOG.TXT")).find(std::string(100000, '7') + "\r\n"), std::string::npos);
}

} // namespace
} // namespace vrlx
