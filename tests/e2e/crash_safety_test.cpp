// The built tools stopped part way on real files: every front end killed at moments spread
// over a long run and run again with the same command until it ends normally, stopped by SIGTERM, refused to
// another command line while stopped; and what a normal run and a read-only directory leave.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
constexpr std::size_t kLongFile = 48u << 20;
constexpr int kLongRunPens = 3;
#else
constexpr std::size_t kLongFile = 128u << 20;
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

// A command that rewrites `file` in place, killed in the test below, with what it reads
// beside the file.
struct Killed {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::string file;
    // Writes what the command reads besides the file; `rerun` for the runs after the kill.
    std::function<void(const std::filesystem::path& directory, bool rerun)> prepare;
    std::vector<std::string> entries; // what the directory holds after a finished run
    // The legacy tools show the end of their run; vorlix shows nothing, and a run of it that
    // left no journal either wrote nothing or finished.
    bool shows_end;
    // vorlix takes only 7-bit text in the text format, and must still finish a file that its
    // stopped run left with 8-bit bytes in the done part.
    bool seven_bit = false;
};

// An uninterrupted run on a copy: its output, its result, and how long it took.
struct Reference {
    std::string output;
    std::string result;
    std::chrono::milliseconds duration;
};

Reference reference_run(const Killed& command, const std::string& original)
{
    ScratchDirectory directory;
    write_file(directory / command.file, original);
    command.prepare(directory.path(), false);
    const auto start = Clock::now();
    const ToolResult run = run_tool(command.program, command.arguments, directory.path());
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(entry_names(directory.path()), command.entries);
    return {run.output, read_file(directory / command.file), duration};
}

Reference reference_run(const Tool& tool, const std::vector<std::string>& arguments, const std::string& original)
{
    return reference_run({tool.program,
                          tool.program,
                          arguments,
                          "DATA.BIN",
                          [](const std::filesystem::path&, bool) {},
                          {"DATA.BIN"},
                          true},
                         original);
}

std::string pen_file_text(int pens, bool reversed)
{
    std::vector<std::string> lines;
    for (int pen = 0; pen < pens; ++pen)
        lines.push_back(std::to_string(1.5f + static_cast<float>(pen)) + "\n");
    if (reversed)
        std::reverse(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines)
        text += line;
    return text;
}

std::vector<Killed> killed_commands()
{
    const auto nothing = [](const std::filesystem::path&, bool) {};
    const std::string host_name = "a long lower-case name.bin";
    return {
        {"VRLX", VRLX_BINARY_TOOL, command(kBinary, kLongRunPens), "DATA.BIN", nothing, {"DATA.BIN"}, true},
        {"VRLXT", VRLX_TEXT_TOOL, command(kText, kLongRunPens), "DATA.BIN", nothing, {"DATA.BIN"}, true},
        {"vorlix --in-place",
         vorlix_binary(),
         {"encrypt", "--in-place", "--quiet", "--pen-file", "pens", host_name},
         host_name,
         // The pens in another order make the same run.
         [](const std::filesystem::path& directory, bool rerun) {
             write_file(directory / "pens", pen_file_text(kLongRunPens, rerun));
         },
         {host_name, "pens"},
         false},
        {"vorlix --text --in-place",
         vorlix_binary(),
         {"encrypt", "--text", "--in-place", "--quiet", "--pen-file", "pens", host_name},
         host_name,
         [](const std::filesystem::path& directory, bool) {
             write_file(directory / "pens", pen_file_text(kLongRunPens, false));
         },
         {host_name, "pens"},
         false,
         true},
    };
}

std::string original_for(const Killed& killed)
{
    std::string bytes = random_bytes(kLongFile, 31);
    if (killed.seven_bit)
        for (char& byte : bytes)
            byte = static_cast<char>(byte & 0x7F);
    return bytes;
}

// One front end a case, so that the slow cases run side by side.
class KilledAnywhere : public ::testing::TestWithParam<std::size_t> {};

TEST_P(KilledAnywhere, IsFinishedByTheSameCommand)
{
    const Killed killed = killed_commands().at(GetParam());
    SCOPED_TRACE(killed.name);
    const std::string original = original_for(killed);
    const std::filesystem::path journal = "." + killed.file + ".vrlx-journal";
    Reference reference = reference_run(killed, original);
    // A run takes well under a second and its synchronisations vary it, so the moments are
    // spread over the fastest of three, so that the last of them still falls within a run.
    for (int again = 0; again < 2; ++again)
        reference.duration = std::min(reference.duration, reference_run(killed, original).duration);
    constexpr int kMoments = 4;
    int killed_part_way = 0;
    // A loaded machine can let a run end before its moment comes, so the moments are tried
    // again, earlier each round, until enough of them landed part way.
    for (int attempt = 0; attempt < 3 * kMoments && killed_part_way < kMoments; ++attempt) {
        const int moment = attempt % kMoments + 1;
        const int round = attempt / kMoments + 1;
        SCOPED_TRACE(attempt);
        ScratchDirectory directory;
        write_file(directory / killed.file, original);
        killed.prepare(directory.path(), false);
        const auto delay = reference.duration * moment / (kMoments + 1) / round;
        ToolResult run = run_tool_signalled(killed.program, killed.arguments, directory.path(), SIGKILL, delay);
        const bool journal_left = std::filesystem::exists(directory / journal);
        // A kill that lands after the end was shown finds the run complete: the same command
        // then only finishes a journal the kill left behind, and must not run it once more.
        const bool end_shown = killed.shows_end && run.output.find("\xEA\xEA") != std::string::npos;
        const bool finished_unseen = !killed.shows_end && run.signal == SIGKILL && !journal_left &&
                                     read_file(directory / killed.file) != original;
        if (end_shown || finished_unseen) {
            EXPECT_TRUE(read_file(directory / killed.file) == reference.result);
            if (!journal_left)
                continue;
        } else if (run.signal == SIGKILL) {
            ++killed_part_way;
        }
        killed.prepare(directory.path(), true);
        for (int again = 0; again < 3 && run.exit_status != 0; ++again)
            run = run_tool(killed.program, killed.arguments, directory.path());
        EXPECT_EQ(run.exit_status, 0) << run.output;
        if (killed.shows_end) {
            EXPECT_EQ(run.output, reference.output);
        }
        EXPECT_TRUE(read_file(directory / killed.file) == reference.result);
        EXPECT_EQ(entry_names(directory.path()), killed.entries);
    }
    EXPECT_GE(killed_part_way, kMoments - 1);
}

std::string front_end_name(const ::testing::TestParamInfo<std::size_t>& info)
{
    constexpr std::array<const char*, 4> kNames{"VRLX", "VRLXT", "vorlix", "vorlix_text"};
    return kNames.at(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryFrontEnd, KilledAnywhere, ::testing::Values(0u, 1u, 2u, 3u), front_end_name);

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
