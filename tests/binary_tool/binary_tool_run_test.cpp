// The binary tool's routine over fakes: the ends that real files cannot easily produce, a
// device failing in the middle of a pass and a run at a terminal.
#include "binary_tool/binary_tool.h"
#include "core/platform/platform.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

using testing::FakeFileSystem;
using testing::FakeOperation;
using testing::FakeTerminal;

// Runs the whole binary tool in memory and checks its exit status, its printed text and what it
// leaves behind. Each test prepares a fake file system and terminal, passes them to run, and
// compares the returned Outcome. The fakes are passed by reference, so open handles, file contents
// and keys read can still be inspected after the tool has ended.
struct Outcome {
    int status;
    std::string output;
};

Outcome run(FakeFileSystem& file_system, FakeTerminal& terminal, std::vector<std::string> arguments)
{
    Platform platform{std::move(arguments), file_system, terminal};
    const int status = run_binary_tool(platform);
    return {status, terminal.output};
}

TEST(BinaryToolRun, FailedTransfersEndWithTheirReportAndLeaveNoFileOpen)
{
    struct Case {
        FakeOperation operation;
        FileError error;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {FakeOperation::read, FileError::io, 57, "Device I/O error"},
        {FakeOperation::write, FileError::io, 57, "Device I/O error"},
        {FakeOperation::write, FileError::no_space, 61, "Disk full"},
        {FakeOperation::synchronise, FileError::io, 57, "Device I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FakeFileSystem file_system;
        // Fresh fakes for each case keep an injected failure or a leftover handle from reaching
        // the next one. The file is not empty, so there is something to read and write before the
        // failure.
        file_system.add_file("/DATA.BIN", std::vector<std::uint8_t>(3000, 7));
        file_system.fail_call(c.operation, 1, c.error);
        FakeTerminal terminal;

        const Outcome outcome = run(file_system, terminal, {"data.bin", "5"});

        EXPECT_EQ(outcome.status, c.status);
        // E0 is 224, the progress start glyph: its presence shows that the failure came after the
        // rewrite had started. The name was typed in lower case and is shown in upper case.
        EXPECT_NE(outcome.output.find("Busy flipping bits in file DATA.BIN \xE0"), std::string::npos);
        // The leading line end checks that the report does not run on from the unfinished glyph
        // line.
        EXPECT_NE(outcome.output.find(std::string("\r\n") + c.message + " in module VRLX     at address "),
                  std::string::npos)
            << outcome.output;
        // EA is 234, the end glyph, whose pair is printed only by a run that finishes.
        EXPECT_EQ(outcome.output.find("\xEA\xEA"), std::string::npos);
        EXPECT_EQ(file_system.open_handles(), 0);
        EXPECT_EQ(terminal.keys_read, 0);
    }
}

TEST(BinaryToolRun, WaitsForAKeyAfterAFailureOnlyAtATerminal)
{
    // No file is added, so the lookup itself fails with 53.
    FakeFileSystem file_system;
    FakeTerminal terminal;
    terminal.output_terminal = true;
    terminal.input_terminal = true;

    const Outcome outcome = run(file_system, terminal, {"MISSING", "5"});

    EXPECT_EQ(outcome.status, 53);
    EXPECT_EQ(terminal.keys_read, 1);
    EXPECT_GE(terminal.input_discards, 1);
    EXPECT_NE(outcome.output.find("File not found in module VRLX"), std::string::npos);
    EXPECT_NE(outcome.output.find("Hit any key to return to system"), std::string::npos);
}

TEST(BinaryToolRun, NormalRunAtATerminalReadsNoKey)
{
    FakeFileSystem file_system;
    file_system.add_file("/DATA.BIN", std::vector<std::uint8_t>(100, 1));
    FakeTerminal terminal;
    terminal.output_terminal = true;
    terminal.input_terminal = true;

    const Outcome outcome = run(file_system, terminal, {"DATA.BIN", "5"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(terminal.keys_read, 0);
    // Status 0 alone would also fit a run that did nothing, so the bytes must differ from the
    // original.
    EXPECT_NE(file_system.contents("/DATA.BIN"), std::vector<std::uint8_t>(100, 1));
}

} // namespace
} // namespace vrlx
