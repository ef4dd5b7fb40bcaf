// vorlix --in-place stopped part way on real files by SIGTERM, and the journal it leaves
// shared with the legacy tools of the format; its kills are in crash_safety_test.cpp with the
// legacy tools'.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <signal.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;
using Clock = std::chrono::steady_clock;

std::vector<std::string> pen_words(int count)
{
    std::vector<std::string> pens;
    for (int pen = 0; pen < count; ++pen)
        pens.push_back(std::to_string(1.5 + pen));
    return pens;
}

std::string pen_file_text(std::vector<std::string> pens, bool reversed = false)
{
    if (reversed)
        std::reverse(pens.begin(), pens.end());
    std::string text;
    for (const auto& pen : pens)
        text += pen + "\n";
    return text;
}

// Until `path` is there, or a long while.
void wait_for(const std::filesystem::path& path)
{
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(path) && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Reference {
    std::string result;
    std::chrono::milliseconds duration;
};

// An uninterrupted run on a copy, which leaves nothing beside the file.
Reference reference_run(const std::vector<std::string>& arguments, const std::string& name, const std::string& original,
                        const std::string& pens)
{
    ScratchDirectory directory;
    write_file(directory / name, original);
    write_file(directory / "pens", pens);
    const auto start = Clock::now();
    const VorlixResult run = run_vorlix(arguments, directory.path());
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(run.exit_status, 0) << run.error;
    EXPECT_EQ(entry_names(directory.path()), (std::vector<std::string>{name, "pens"}));
    return {read_file(directory / name), duration};
}

class StoppedInPlace : public ::testing::Test {
protected:
    static constexpr const char* kName = "DATA.BIN";
    static constexpr const char* kJournal = ".DATA.BIN.vrlx-journal";

    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    // A run of `arguments` stopped by SIGTERM part way. A loaded machine can let a run reach
    // its end before the signal lands, so a few fresh tries are allowed to catch one part way.
    void stop(const std::vector<std::string>& arguments)
    {
        m_reference = reference_run(arguments, kName, m_original, pen_file_text(pen_words(10)));
        for (int attempt = 0; attempt < 5; ++attempt) {
            write_file(file(kName), m_original);
            write_file(file("pens"), pen_file_text(pen_words(10)));
            std::filesystem::remove(file(kJournal));
            RunningVorlix run(arguments, m_directory.path());
            // Once the journal is there the sweep has begun.
            wait_for(file(kJournal));
            run.signal(SIGTERM);
            const VorlixResult stopped = run.finish();
            if (stopped.exit_status == 0 || read_file(file(kName)) == m_reference.result)
                continue;
            ASSERT_EQ(stopped.exit_status, 143) << stopped.error;
            EXPECT_EQ(stopped.error,
                      std::string("vorlix: ") + kName + ": interrupted; run the same command again to finish\n");
            ASSERT_TRUE(std::filesystem::exists(file(kJournal)));
            return;
        }
        FAIL() << "no run was caught part way";
    }

    ScratchDirectory m_directory;
    const std::string m_original = random_bytes(64u << 20, 42);
    Reference m_reference;
};

TEST_F(StoppedInPlace, SigtermStopsWithStatus143AndTheSameCommandFinishes)
{
    const std::vector<std::string> arguments{"encrypt", "--text", "--force", "--in-place", "--pen-file", "pens", kName};
    stop(arguments);
    const VorlixResult finished = run_vorlix(arguments, m_directory.path());
    EXPECT_EQ(finished.exit_status, 0) << finished.error;
    EXPECT_TRUE(read_file(file(kName)) == m_reference.result);
    EXPECT_EQ(entry_names(m_directory.path()), (std::vector<std::string>{kName, "pens"}));
}

// The journal records the run as the legacy tool of the format would, so the other command
// lines of the same run (in the binary format, decrypt is encrypt) finish it and no other.
TEST_F(StoppedInPlace, AnotherRunIsRefusedAndTheSameRunUnderAnyNameFinishes)
{
    stop({"encrypt", "--in-place", "--pen-file", "pens", kName});
    const std::string stopped = read_file(file(kName));
    const std::string journal = read_file(file(kJournal));
    write_file(file("nine"), pen_file_text(pen_words(9)));
    for (const auto& other : std::vector<std::vector<std::string>>{
             {"encrypt", "--text", "--force", "--in-place", "--pen-file", "pens", kName},
             {"decrypt", "--in-place", "--pen-file", "nine", kName},
         }) {
        const VorlixResult refused = run_vorlix(other, m_directory.path());
        EXPECT_EQ(refused.exit_status, 1);
        EXPECT_EQ(refused.error, std::string("vorlix: ") + kName +
                                     ": has an unfinished run of VRLX (or vorlix encrypt --in-place), recorded in " +
                                     kJournal + "; finish it with that command and its pens, or delete " + kJournal +
                                     " to give it up\n");
        EXPECT_TRUE(read_file(file(kName)) == stopped);
        EXPECT_TRUE(read_file(file(kJournal)) == journal);
    }
    std::vector<std::string> legacy_text{"E", kName};
    for (const auto& pen : pen_words(10))
        legacy_text.push_back(pen);
    EXPECT_EQ(run_tool(VRLX_TEXT_TOOL, legacy_text, m_directory.path()).exit_status, 70);
    EXPECT_TRUE(read_file(file(kName)) == stopped);

    write_file(file("pens"), pen_file_text(pen_words(10), true));
    const VorlixResult finished =
        run_vorlix({"decrypt", "--in-place", "--pen-file", "pens", kName}, m_directory.path());
    EXPECT_EQ(finished.exit_status, 0) << finished.error;
    EXPECT_TRUE(read_file(file(kName)) == m_reference.result);
    EXPECT_EQ(entry_names(m_directory.path()), (std::vector<std::string>{kName, "nine", "pens"}));
}

TEST_F(StoppedInPlace, TheLegacyToolFinishesWhatVorlixBegan)
{
    stop({"encrypt", "--text", "--force", "--in-place", "--pen-file", "pens", kName});
    std::vector<std::string> legacy{"E", kName};
    for (const auto& pen : pen_words(10))
        legacy.push_back(pen);
    EXPECT_EQ(run_tool(VRLX_TEXT_TOOL, legacy, m_directory.path()).exit_status, 0);
    EXPECT_TRUE(read_file(file(kName)) == m_reference.result);
    EXPECT_EQ(entry_names(m_directory.path()), (std::vector<std::string>{kName, "pens"}));
}

// Ctrl-C does not stop a rewrite once begun: the file it lands in is finished and named done,
// and only the next is left alone, so that a rerun of what is not done undoes nothing.
TEST(InPlaceCtrlC, FinishesTheFileBegunAndNamesItDone)
{
    const std::string original = random_bytes(32u << 20, 43);
    const std::vector<std::string> one{"encrypt", "--in-place", "--pen-file", "pens", "DATA.BIN"};
    const std::string pens = pen_file_text(pen_words(10));
    const Reference reference = reference_run(one, "DATA.BIN", original, pens);
    ScratchDirectory directory;
    write_file(directory / "DATA.BIN", original);
    write_file(directory / "NEXT.BIN", original);
    write_file(directory / "pens", pens);
    RunningVorlix run({"encrypt", "--in-place", "--pen-file", "pens", "DATA.BIN", "NEXT.BIN"}, directory.path());
    wait_for(directory / ".DATA.BIN.vrlx-journal");
    run.signal(SIGINT);
    const VorlixResult interrupted = run.finish();
    EXPECT_NE(interrupted.exit_status, 0);
    EXPECT_TRUE(read_file(directory / "DATA.BIN") == reference.result);
    EXPECT_NE(interrupted.error.find("vorlix: done, leave it out of a rerun: DATA.BIN\n"), std::string::npos)
        << interrupted.error;
    EXPECT_NE(interrupted.error.find("vorlix: not done: NEXT.BIN\n"), std::string::npos) << interrupted.error;
    EXPECT_TRUE(read_file(directory / "NEXT.BIN") == original);
    EXPECT_EQ(entry_names(directory.path()), (std::vector<std::string>{"DATA.BIN", "NEXT.BIN", "pens"}));
}

// SIGTERM in the second file of a batch: the words that go with the stop must not send the
// user to the same command line, which would undo the first file.
TEST(InPlaceBatchStop, PointsToARerunOfOnlyTheInputsNotDone)
{
    ScratchDirectory directory;
    write_file(directory / "FIRST.BIN", random_bytes(100000, 44));
    write_file(directory / "DATA.BIN", random_bytes(32u << 20, 45));
    write_file(directory / "pens", pen_file_text(pen_words(10)));
    RunningVorlix run({"encrypt", "--in-place", "--pen-file", "pens", "FIRST.BIN", "DATA.BIN"}, directory.path());
    wait_for(directory / ".DATA.BIN.vrlx-journal");
    run.signal(SIGTERM);
    const VorlixResult stopped = run.finish();
    if (stopped.exit_status == 0)
        GTEST_SKIP() << "the run ended before the signal came";
    EXPECT_EQ(stopped.exit_status, 143) << stopped.error;
    EXPECT_EQ(stopped.error, "vorlix: done, leave it out of a rerun: FIRST.BIN\nvorlix: DATA.BIN: interrupted; to "
                             "finish, run the command again with only the inputs not done\nvorlix: not done: "
                             "DATA.BIN\n");
}

// A batch killed part way has said which files it finished, so that a rerun can leave them out.
TEST(InPlaceBatchKill, HasNamedEachFileDoneAsItEnded)
{
    ScratchDirectory directory;
    const std::string first = random_bytes(100000, 46);
    write_file(directory / "FIRST.BIN", first);
    write_file(directory / "DATA.BIN", random_bytes(32u << 20, 47));
    write_file(directory / "pens", pen_file_text(pen_words(10)));
    RunningVorlix run({"encrypt", "--in-place", "--pen-file", "pens", "FIRST.BIN", "DATA.BIN"}, directory.path());
    wait_for(directory / ".DATA.BIN.vrlx-journal");
    run.signal(SIGKILL);
    const VorlixResult killed = run.finish();
    EXPECT_EQ(killed.error, "vorlix: done, leave it out of a rerun: FIRST.BIN\n");
    EXPECT_NE(read_file(directory / "FIRST.BIN"), first);
}

} // namespace
} // namespace vrlx
