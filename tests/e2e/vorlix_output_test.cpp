// What vorlix leaves on disk: a new file only when it is complete, never over an existing one
// without --force, nothing at all after a failure or an interrupt; and its exit statuses.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace vrlx {
namespace {

using namespace vrlx::testing;

class VorlixOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(file("pen"), "1234.5\n");
        std::filesystem::copy_file(std::filesystem::path(VRLX_SOURCE_DIR) / "docs" / "SAMPLE.VRX", file("SAMPLE.VRX"));
    }
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }
    std::vector<std::string> names() const { return entry_names(m_directory.path()); }

    ScratchDirectory m_directory;
};

TEST_F(VorlixOutput, NeverReplacesAFileWithoutForce)
{
    write_file(file("sample.txt"), "precious");
    const auto refused =
        run_vorlix({"decrypt", "--pen-file", "pen", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.error, "vorlix: sample.txt: already exists; use --force to replace it\n");
    EXPECT_EQ(read_file(file("sample.txt")), "precious");

    const auto forced =
        run_vorlix({"decrypt", "--force", "--pen-file", "pen", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    EXPECT_EQ(forced.exit_status, 0) << forced.error;
    EXPECT_TRUE(read_file(file("sample.txt")).starts_with("If you can read this"));
    EXPECT_EQ(names(), (std::vector<std::string>{"SAMPLE.VRX", "pen", "sample.txt"}));
}

TEST_F(VorlixOutput, LeavesNoPartialFileAfterAFailedWrite)
{
    write_file(file("big.bin"), random_bytes(200000, 3));
    // Past the file-size limit every write fails with EFBIG, as on a full disk.
    const auto result = run_vorlix({"encrypt", "--pen-file", "pen", "big.bin", "-o", "big.vrx"}, m_directory.path(), {},
                                   {.file_size = 65536});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "vorlix: big.vrx: cannot write: File too large\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"SAMPLE.VRX", "big.bin", "pen"}));
}

// Ended as a shell reports the signal, as an in-place run and the prompt end.
TEST_F(VorlixOutput, AnInterruptLeavesNoPartialFile)
{
    for (const auto& [signal, exit_status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        RunningVorlix running({"decrypt", "--pen-file", "pen", "-", "-o", "out.bin"}, m_directory.path());
        // Once more than a pipe holds has gone in, the run is writing its output.
        running.write_input(random_bytes(200000, 4));
        running.signal(signal);
        const auto result = running.finish();
        EXPECT_EQ(result.exit_status, exit_status);
        EXPECT_EQ(result.error, "vorlix: standard input: interrupted\n");
        EXPECT_EQ(names(), (std::vector<std::string>{"SAMPLE.VRX", "pen"}));
    }
}

// A run killed with no chance to clean up leaves nothing named: the result had no name yet.
TEST_F(VorlixOutput, AKillLeavesNoPartialFile)
{
    RunningVorlix running({"decrypt", "--pen-file", "pen", "-", "-o", "out.bin"}, m_directory.path());
    running.write_input(random_bytes(200000, 4));
    running.signal(SIGKILL);
    EXPECT_EQ(running.finish().exit_status, -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"SAMPLE.VRX", "pen"}));
}

// Where the file system has no unnamed files, a killed run leaves its hidden temporary file;
// the next run into that directory removes it, and says so, but never a live run's.
TEST_F(VorlixOutput, TheNextRunRemovesWhatAKilledRunLeft)
{
    const auto left = file(".old.txt.vorlix-1a2b3c");
    const auto fresh = file(".new.txt.vorlix-4d5e6f");
    write_file(left, "a decrypted part");
    write_file(fresh, "a run that has just begun");
    std::filesystem::last_write_time(left, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const auto result =
        run_vorlix({"decrypt", "--pen-file", "pen", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    EXPECT_EQ(result.exit_status, 0) << result.error;
    EXPECT_EQ(result.error, "vorlix: ./.old.txt.vorlix-1a2b3c: removed, the unfinished output of a run that was "
                            "stopped\n");
    EXPECT_EQ(names(), (std::vector<std::string>{".new.txt.vorlix-4d5e6f", "SAMPLE.VRX", "pen", "sample.txt"}));
}

TEST_F(VorlixOutput, TakesPensFromStandardInputAndFromAFile)
{
    const auto from_input = run_vorlix({"decrypt", "--pen-file", "-", "SAMPLE.VRX"}, m_directory.path(), "1234.5\n");
    EXPECT_EQ(from_input.exit_status, 0) << from_input.error;
    const auto from_file = run_vorlix({"decrypt", "--pen-file", "pen", "SAMPLE.VRX"}, m_directory.path());
    EXPECT_EQ(from_file.exit_status, 0) << from_file.error;
    EXPECT_TRUE(from_input.output.starts_with("If you can read this"));
    EXPECT_EQ(from_input.output, from_file.output);

    const auto refused = run_vorlix({"decrypt", "--pen-file", "-", "SAMPLE.VRX"}, m_directory.path(), "-1234.5\n");
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.error, "vorlix: pen 1: is not a number greater than zero, which the binary format requires\n");
    EXPECT_EQ(refused.output, "");
}

TEST_F(VorlixOutput, UsageErrorsExitWithStatusTwo)
{
    for (const auto& line :
         std::vector<std::vector<std::string>>{{},
                                               {"decrypt"},
                                               {"decrypt", "SAMPLE.VRX", "pen"},
                                               {"decrypt", "--bogus", "SAMPLE.VRX"},
                                               {"recover", "--top", "x", "SAMPLE.VRX"},
                                               {"decrypt", "-o", "a", "--output-dir", "b", "SAMPLE.VRX"}}) {
        SCOPED_TRACE(::testing::PrintToString(line));
        const auto result = run_vorlix(line, m_directory.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_TRUE(result.error.starts_with("vorlix: ")) << result.error;
        EXPECT_EQ(result.output, "");
    }
    EXPECT_EQ(run_vorlix({"--help"}, m_directory.path()).exit_status, 0);
    EXPECT_TRUE(run_vorlix({"--version"}, m_directory.path()).output.starts_with("vorlix "));
}

TEST_F(VorlixOutput, AClosedReaderEndsTheRunQuietly)
{
    write_file(file("big.bin"), random_bytes(4 << 20, 5));
    const std::string command = "'" + vorlix_binary() +
                                "' encrypt --pen-file pen big.bin | head -c 10 > /dev/null; "
                                "echo ${PIPESTATUS[0]}";
    const auto result = run_program("/bin/bash", {"-c", command}, m_directory.path());
    EXPECT_EQ(result.output, "1\n");
    EXPECT_EQ(result.error, "");
}

} // namespace
} // namespace vrlx
