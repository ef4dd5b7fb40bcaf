// The built tools stopped part way on real files: killed at moments spread over a long run
// and run again with the same command until it ends normally, stopped by SIGTERM, refused to
// another command line while stopped; and what a normal run and a read-only directory leave.
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <signal.h>
#include <unistd.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;
using Clock = std::chrono::steady_clock;

// Long enough that kills land in every part of a run, over several zones. Under the
// sanitizers, which make the ciphers many times slower and check memory rather than timing, a
// smaller file of three zones and fewer pens do.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kLongFile = 24u << 20;
constexpr int kLongRunPens = 3;
#else
constexpr std::size_t kLongFile = 64u << 20;
constexpr int kLongRunPens = 10;
#endif
const std::string kJournal = ".DATA.BIN.vrlx-journal";

struct Tool {
    const char* program;
    std::vector<std::string> before_name; // the mode word of VRLXT
};

const Tool kBinary{VRLX_BINARY_TOOL, {}};
const Tool kText{VRLX_TEXT_TOOL, {"E"}};

std::vector<std::string> command(const Tool& tool, int pens, float first = 1.5f)
{
    std::vector<std::string> arguments = tool.before_name;
    arguments.push_back("DATA.BIN");
    for (int pen = 0; pen < pens; ++pen)
        arguments.push_back(std::to_string(first + static_cast<float>(pen)));
    return arguments;
}

// An uninterrupted run on a copy: its output, its result, and how long it took.
struct Reference {
    std::string output;
    std::string result;
    std::chrono::milliseconds duration;
};

Reference reference_run(const Tool& tool, const std::vector<std::string>& arguments, const std::string& original)
{
    ScratchDirectory directory;
    write_file(directory / "DATA.BIN", original);
    const auto start = Clock::now();
    const ToolResult run = run_tool(tool.program, arguments, directory.path());
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(run.exit_status, 0);
    return {run.output, read_file(directory / "DATA.BIN"), duration};
}

void expect_killed_runs_are_finished(const Tool& tool)
{
    const std::string original = random_bytes(kLongFile, 31);
    const auto arguments = command(tool, kLongRunPens);
    Reference reference = reference_run(tool, arguments, original);
    // A run takes well under a second and its synchronisations vary it, so the moments are
    // spread over the fastest of three, so that the last of them still falls within a run.
    for (int again = 0; again < 2; ++again)
        reference.duration = std::min(reference.duration, reference_run(tool, arguments, original).duration);
    constexpr int kMoments = 4;
    int killed_part_way = 0;
    // A loaded machine can let a run end before its moment comes, so the moments are tried
    // again, earlier each round, until enough of them landed part way.
    for (int attempt = 0; attempt < 3 * kMoments && killed_part_way < kMoments; ++attempt) {
        const int moment = attempt % kMoments + 1;
        const int round = attempt / kMoments + 1;
        SCOPED_TRACE(attempt);
        ScratchDirectory directory;
        write_file(directory / "DATA.BIN", original);
        const auto delay = reference.duration * moment / (kMoments + 1) / round;
        ToolResult run = run_tool_signalled(tool.program, arguments, directory.path(), SIGKILL, delay);
        // A kill that lands after the end was shown finds the run complete: the same command
        // then only finishes a journal the kill left behind, and must not run it once more.
        const bool end_shown = run.output.find("\xEA\xEA") != std::string::npos;
        if (run.signal == SIGKILL && !end_shown)
            ++killed_part_way;
        if (end_shown) {
            EXPECT_TRUE(read_file(directory / "DATA.BIN") == reference.result);
            if (!std::filesystem::exists(directory / kJournal))
                continue;
        }
        for (int again = 0; again < 3 && run.exit_status != 0; ++again)
            run = run_tool(tool.program, arguments, directory.path());
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, reference.output);
        EXPECT_TRUE(read_file(directory / "DATA.BIN") == reference.result);
        EXPECT_EQ(entry_names(directory.path()), std::vector<std::string>{"DATA.BIN"});
    }
    EXPECT_GE(killed_part_way, kMoments - 1);
}

TEST(CrashSafety, BinaryToolKilledAnywhereIsFinishedByTheSameCommand)
{
    expect_killed_runs_are_finished(kBinary);
}

TEST(CrashSafety, TextToolKilledAnywhereIsFinishedByTheSameCommand)
{
    expect_killed_runs_are_finished(kText);
}

class StoppedRun : public ::testing::Test {
protected:
    // A run of `arguments` stopped part way by SIGTERM. A loaded machine can let a run end
    // before the signal lands, so a few fresh tries are allowed, each signalling earlier.
    void stop(const std::vector<std::string>& arguments)
    {
        m_reference = reference_run(kBinary, arguments, m_original);
        auto delay = m_reference.duration / 2;
        for (int attempt = 0; attempt < 5; ++attempt, delay /= 2) {
            write_file(m_directory / "DATA.BIN", m_original);
            std::filesystem::remove(m_directory / kJournal);
            const ToolResult run = run_tool_signalled(kBinary.program, arguments, m_directory.path(), SIGTERM, delay);
            if (run.exit_status == 0 || read_file(m_directory / "DATA.BIN") == m_reference.result)
                continue;
            ASSERT_EQ(run.exit_status, 143) << run.output;
            const std::string line = "\r\nInterrupted. The same command line finishes the run.\r\n";
            ASSERT_GE(run.output.size(), line.size());
            EXPECT_EQ(run.output.substr(run.output.size() - line.size()), line);
            EXPECT_EQ(run.output.find("\xEA\xEA"), std::string::npos);
            ASSERT_TRUE(std::filesystem::exists(m_directory / kJournal));
            return;
        }
        FAIL() << "no run was caught part way";
    }

    ScratchDirectory m_directory;
    const std::string m_original = random_bytes(kLongFile, 32);
    Reference m_reference;
};

TEST_F(StoppedRun, SigtermStopsWithStatus143AndTheSameCommandFinishes)
{
    const auto arguments = command(kBinary, 3);
    stop(arguments);
    EXPECT_TRUE(read_file(m_directory / "DATA.BIN") != m_reference.result);
    const ToolResult finished = run_tool(kBinary.program, arguments, m_directory.path());
    EXPECT_EQ(finished.exit_status, 0);
    EXPECT_EQ(finished.output, m_reference.output);
    EXPECT_TRUE(read_file(m_directory / "DATA.BIN") == m_reference.result);
    EXPECT_EQ(entry_names(m_directory.path()), std::vector<std::string>{"DATA.BIN"});
}

TEST_F(StoppedRun, AnotherCommandLineIsRefusedAndChangesNothing)
{
    const auto arguments = command(kBinary, 3);
    stop(arguments);
    const std::string file = read_file(m_directory / "DATA.BIN");
    const std::string journal = read_file(m_directory / kJournal);
    for (const auto& [tool, other] :
         {std::pair{kBinary, command(kBinary, 9)}, std::pair{kBinary, command(kBinary, 10, 2.5f)},
          std::pair{kText, command(kText, 10)}}) {
        const ToolResult refused = run_tool(tool.program, other, m_directory.path());
        EXPECT_EQ(refused.exit_status, 70);
        EXPECT_NE(refused.output.find("This file has an unfinished run of VRLX, recorded in " + kJournal + "\r\n"),
                  std::string::npos)
            << refused.output;
        EXPECT_NE(refused.output.find("\r\nPermission denied in "), std::string::npos) << refused.output;
        EXPECT_TRUE(read_file(m_directory / "DATA.BIN") == file);
        EXPECT_TRUE(read_file(m_directory / kJournal) == journal);
    }
    EXPECT_EQ(run_tool(kBinary.program, arguments, m_directory.path()).exit_status, 0);
    EXPECT_TRUE(read_file(m_directory / "DATA.BIN") == m_reference.result);
}

TEST(CrashSafety, NormalRunLeavesNothingBeside)
{
    ScratchDirectory directory;
    write_file(directory / "DATA.BIN", random_bytes(100000, 33));
    EXPECT_EQ(run_tool(kText.program, command(kText, 3), directory.path()).exit_status, 0);
    EXPECT_EQ(entry_names(directory.path()), std::vector<std::string>{"DATA.BIN"});
}

TEST(CrashSafety, JournalNameThatIsALinkIsNeverFollowed)
{
    ScratchDirectory directory;
    const std::string original = random_bytes(100000, 34);
    write_file(directory / "DATA.BIN", original);
    write_file(directory / "TARGET", "keep");
    std::filesystem::create_symlink("TARGET", directory / kJournal);
    const ToolResult refused = run_tool(kBinary.program, command(kBinary, 2), directory.path());
    EXPECT_EQ(refused.exit_status, 70);
    EXPECT_NE(refused.output.find(kJournal + " beside this file cannot be read as a journal."), std::string::npos)
        << refused.output;
    EXPECT_EQ(read_file(directory / "TARGET"), "keep");
    EXPECT_TRUE(read_file(directory / "DATA.BIN") == original);
}

TEST(CrashSafety, ReadOnlyDirectoryRunsWithoutAJournalAsBefore)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to drop to a user the directory refuses";
    const std::string original = random_bytes(300000, 35);
    const auto arguments = command(kBinary, 3);
    const Reference reference = reference_run(kBinary, arguments, original);
    ScratchDirectory directory;
    write_file(directory / "DATA.BIN", original);
    std::filesystem::permissions(directory / "DATA.BIN", std::filesystem::perms::all);
    std::filesystem::permissions(directory.path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec);
    const ToolResult run = run_tool(kBinary.program, arguments, directory.path(), RunAs::unprivileged_user);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, reference.output);
    EXPECT_TRUE(read_file(directory / "DATA.BIN") == reference.result);
    EXPECT_EQ(entry_names(directory.path()), std::vector<std::string>{"DATA.BIN"});
}

} // namespace
} // namespace vrlx
