// A run stopped part way by SIGTERM, then run again through another name of the file, or with
// its journal damaged, exposed or another user's, on real files: every rerun either finishes
// the file exactly or is refused with every file unchanged.
#include "engine/journal_record.h"
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kFileSize = 80u << 20;
#else
constexpr std::size_t kFileSize = 96u << 20;
#endif
constexpr int kNobody = 65534;
// Where the second record starts: a journal this long has held a durable record.
constexpr std::size_t kSecondSlot = vrlx::kSlotSize;
const std::string kJournal = ".DATA.BIN.vrlx-journal";
// The same three pens are in the PENS file that SetUp writes, so VRLX and vorlix can each finish a
// run that this command began.
const std::vector<std::string> kCommand{"DATA.BIN", "1.5", "2.5", "3.5"};

enum class Expect { finished, refused };

struct Rerun {
    const char* what;
    bool stopped; // a run of kCommand is stopped part way before `setup`
    std::function<void(const fs::path&)> setup;
    // Through VRLX when it starts with a file name, through the shell's script that follows
    // with vorlix as $0 when it starts with "sh", else through vorlix.
    std::vector<std::string> arguments;
    Expect expect;
    std::string message; // a piece of what the refusal says
    RunAs run_as = RunAs::current_user; // VRLX only
};

// The exclusive or changes the byte whatever its value, and the length stays the same. An offset
// past the end throws from at() instead of leaving the file undamaged unnoticed.
void flip_byte(const fs::path& file, std::size_t offset)
{
    std::string bytes = read_file(file);
    bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0x20);
    write_file(file, bytes);
}

// Giving a file to another user takes root's rights, so the cases that call this need the suite to
// run as root. A failed assertion leaves only this function, not the setup that called it.
void own(const fs::path& file, int user)
{
    ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(user)), 0);
}

class JournalIdentity : public ::testing::TestWithParam<Rerun> {
protected:
    // The expected result comes from an undisturbed run in a directory of its own, which is
    // removed when SetUp returns. Nothing that run leaves can therefore be mistaken for the
    // stopped run's file or journal.
    void SetUp() override
    {
        const ScratchDirectory reference;
        write_file(reference / "DATA.BIN", m_original);
        ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, kCommand, reference.path()).exit_status, 0);
        m_result = read_file(reference / "DATA.BIN");
        write_file(m_directory / "PENS", "1.5\n2.5\n3.5\n");
        fs::create_directory(m_directory / "SUB");
    }

    // Past its second record, so that the journal holds a record in more than one slot. The
    // signal waits for the journal to grow that far rather than for a moment in time, which a
    // loaded machine makes meaningless; a run that still ends first is tried again.
    void stop()
    {
        const fs::path journal = m_directory / kJournal;
        // The error code overload makes a journal that does not exist yet count as not far enough,
        // where the other overload would throw. The comparison is strict: at exactly 266240 bytes
        // the second slot has nothing in it.
        const auto past_second_slot = [journal] {
            std::error_code error;
            const auto size = fs::file_size(journal, error);
            return !error && size > kSecondSlot;
        };
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Each attempt starts afresh. Data or a journal left by the attempt before would turn
            // this run into a continuation of that one.
            write_file(m_directory / "DATA.BIN", m_original);
            fs::remove(journal);
            const ToolResult run =
                run_tool_signalled_when(VRLX_BINARY_TOOL, kCommand, m_directory.path(), SIGTERM, past_second_slot);
            // 143 is 128 plus 15, the number of SIGTERM. The journal is measured again after the
            // exit, since the later steps need it to be still there and still long enough.
            if (run.exit_status == 143 && past_second_slot())
                return;
        }
        FAIL() << "no run was caught past its second record";
    }

    ScratchDirectory m_directory;
    const std::string m_original = random_bytes(kFileSize, 51);
    std::string m_result;
};

// Stops a run if the case asks for it, applies the setup, runs again and compares. A finished
// rerun must match the undisturbed run and leave no trace of the journal; a refused one must leave
// the data and the journal as the setup left them.
TEST_P(JournalIdentity, RerunFinishesExactlyOrIsRefusedChangingNothing)
{
    const Rerun& rerun = GetParam();
    if (rerun.stopped) {
        // FAIL in stop() returns only from stop(), so without this check the case would go on with
        // a file that was never stopped part way.
        ASSERT_NO_FATAL_FAILURE(stop());
    }
    rerun.setup(m_directory.path());
    // Taken after the setup, so that damage done on purpose belongs to the state a refusal has to
    // preserve.
    const std::string before = read_file(m_directory / "DATA.BIN");
    // symlink_status looks at the name itself, so even a link that leads nowhere would count as a
    // journal.
    const bool journal_there = fs::exists(fs::symlink_status(m_directory / kJournal));
    const std::string journal = journal_there ? read_file(m_directory / kJournal) : "";

    std::string said;
    int status = -1;
    // The first argument picks the program: ALIAS.BIN or SUB\HARD.BIN goes to VRLX, sh to the
    // shell and encrypt to vorlix. For the shell, the argument after the script becomes its $0,
    // which is how the script finds vorlix.
    if (rerun.arguments.front().ends_with(".BIN")) {
        const ToolResult run = run_tool(VRLX_BINARY_TOOL, rerun.arguments, m_directory.path(), rerun.run_as);
        said = run.output;
        status = run.exit_status;
    } else {
        const VorlixResult run =
            rerun.arguments.front() == "sh"
                ? run_program("/bin/sh", {"-c", rerun.arguments.at(1), vorlix_binary()}, m_directory.path())
                : run_vorlix(rerun.arguments, m_directory.path());
        said = run.error;
        status = run.exit_status;
    }

    if (rerun.expect == Expect::finished) {
        EXPECT_EQ(status, 0) << said;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch,
        // and each is tens of megabytes long.
        EXPECT_TRUE(read_file(m_directory / "DATA.BIN") == m_result);
        EXPECT_FALSE(fs::exists(m_directory / kJournal));
        // With no buffer and size 0 the call only asks for the attribute's length, and -1 means it
        // could not be had. A finished run has to take this pointer to its journal off the file as
        // well as delete the journal.
        EXPECT_EQ(::getxattr((m_directory / "DATA.BIN").c_str(), "user.vrlx-journal", nullptr, 0), -1);
        return;
    }
    // A refusal ends VRLX with 70 and vorlix with 1, also when vorlix is started through the
    // shell.
    EXPECT_EQ(status, rerun.arguments.front().ends_with(".BIN") ? 70 : 1) << said;
    EXPECT_NE(said.find(rerun.message), std::string::npos) << said;
    EXPECT_TRUE(read_file(m_directory / "DATA.BIN") == before);
    if (journal_there) {
        EXPECT_TRUE(read_file(m_directory / kJournal) == journal);
    }
    // Matters for the cases with -o OUT.BIN: a refused run may not leave even an empty output file
    // behind.
    EXPECT_FALSE(fs::exists(m_directory / "OUT.BIN"));
}

const auto kNoSetup = [](const fs::path&) {};

INSTANTIATE_TEST_SUITE_P(
    NamesAndOwners, JournalIdentity,
    ::testing::Values(
        Rerun{"hard link",
              true,
              [](const fs::path& d) { fs::create_hard_link(d / "DATA.BIN", d / "ALIAS.BIN"); },
              {"ALIAS.BIN", "3.5", "1.5", "2.5"},
              Expect::finished,
              ""},
        Rerun{"hard link in another directory",
              true,
              [](const fs::path& d) { fs::create_hard_link(d / "DATA.BIN", d / "SUB" / "HARD.BIN"); },
              {"SUB\\HARD.BIN", "1.5", "2.5", "3.5"},
              Expect::finished,
              ""},
        Rerun{"symbolic link",
              true,
              [](const fs::path& d) { fs::create_symlink("DATA.BIN", d / "LINK.BIN"); },
              {"LINK.BIN", "1.5", "2.5", "3.5"},
              Expect::finished,
              ""},
        Rerun{"link from another directory",
              true,
              [](const fs::path& d) { fs::create_symlink("../DATA.BIN", d / "SUB" / "LINK.BIN"); },
              {"SUB\\LINK.BIN", "1.5", "2.5", "3.5"},
              Expect::finished,
              ""},
        Rerun{"vorlix through a hard link elsewhere",
              true,
              [](const fs::path& d) { fs::create_hard_link(d / "DATA.BIN", d / "SUB" / "Hard Link"); },
              {"encrypt", "--in-place", "--quiet", "--pen-file", "PENS", "SUB/Hard Link"},
              Expect::finished,
              ""},
        Rerun{"the file and its journal both another user's, run by root", true,
              [](const fs::path& d) {
                  own(d / "DATA.BIN", kNobody);
                  own(d / kJournal, kNobody);
              },
              kCommand, Expect::finished, ""},
        // The original is moved away with its journal, and a copy that carries the
        // attribute takes its name.
        Rerun{"a copy made during the run", true,
              [](const fs::path& d) {
                  fs::rename(d / "DATA.BIN", d / "SUB" / "ORIG.BIN");
                  fs::rename(d / kJournal, d / "SUB" / ".ORIG.BIN.vrlx-journal");
                  const std::string moved = (d / "SUB" / ".ORIG.BIN.vrlx-journal").string();
                  ASSERT_EQ(
                      ::setxattr((d / "SUB" / "ORIG.BIN").c_str(), "user.vrlx-journal", moved.data(), moved.size(), 0),
                      0);
                  fs::copy_file(d / "SUB" / "ORIG.BIN", d / "DATA.BIN");
                  ASSERT_EQ(::setxattr((d / "DATA.BIN").c_str(), "user.vrlx-journal", moved.data(), moved.size(), 0),
                            0);
              },
              kCommand, Expect::refused, "This file is a copy made during the unfinished run recorded in "},
        Rerun{"vorlix -o from a file with an unfinished run",
              true,
              kNoSetup,
              {"encrypt", "--quiet", "--pen-file", "PENS", "-o", "OUT.BIN", "DATA.BIN"},
              Expect::refused,
              "has an unfinished in-place run, recorded in .DATA.BIN.vrlx-journal; finish it first"},
        Rerun{"vorlix --output-dir from a file with an unfinished run",
              true,
              kNoSetup,
              {"encrypt", "--quiet", "--pen-file", "PENS", "--output-dir", "SUB", "DATA.BIN"},
              Expect::refused,
              "has an unfinished in-place run, recorded in .DATA.BIN.vrlx-journal; finish it first"},
        Rerun{"vorlix recover of a file with an unfinished run",
              true,
              kNoSetup,
              {"recover", "DATA.BIN"},
              Expect::refused,
              "has an unfinished in-place run, recorded in .DATA.BIN.vrlx-journal; finish it first"},
        Rerun{"vorlix from standard input redirected from a file with an unfinished run",
              true,
              kNoSetup,
              {"sh", "exec \"$0\" encrypt --quiet --pen-file PENS -o OUT.BIN - < DATA.BIN"},
              Expect::refused,
              "standard input: has an unfinished in-place run, recorded in "},
        // Only the file's attribute leads there: the journal is not beside this name.
        Rerun{"vorlix from standard input redirected from a hard link elsewhere",
              true,
              [](const fs::path& d) { fs::create_hard_link(d / "DATA.BIN", d / "SUB" / "HARD.BIN"); },
              {"sh", "exec \"$0\" encrypt --quiet --pen-file PENS -o OUT.BIN - < SUB/HARD.BIN"},
              Expect::refused,
              "/.DATA.BIN.vrlx-journal; finish it first"},
        Rerun{"a byte flipped in each slot", true,
              [](const fs::path& d) {
                  flip_byte(d / kJournal, 100);
                  flip_byte(d / kJournal, kSecondSlot + 100);
              },
              kCommand, Expect::refused, "The journal .DATA.BIN.vrlx-journal is damaged"},
        Rerun{"garbage of the journal's length", true,
              [](const fs::path& d) {
                  write_file(d / kJournal, random_bytes(fs::file_size(d / kJournal), 52));
                  fs::permissions(d / kJournal, fs::perms::owner_read | fs::perms::owner_write);
              },
              kCommand, Expect::refused, "is damaged"},
        // Within the first slot, but not what a crash leaves of a first record.
        Rerun{"garbage shorter than a slot", false,
              [](const fs::path& d) {
                  write_file(d / "DATA.BIN", "data");
                  write_file(d / kJournal, random_bytes(3000, 53));
                  fs::permissions(d / kJournal, fs::perms::owner_read | fs::perms::owner_write);
              },
              kCommand, Expect::refused, "The journal .DATA.BIN.vrlx-journal is damaged"},
        Rerun{"a journal other users may write", true,
              [](const fs::path& d) { fs::permissions(d / kJournal, fs::perms::all); }, kCommand, Expect::refused,
              "The journal .DATA.BIN.vrlx-journal may be written by other users, so it is not trusted.\r\n"
              "Check it, and delete it if its run is not to be finished; it belongs to root (user 0)."},
        Rerun{"another user's empty journal", false,
              [](const fs::path& d) {
                  write_file(d / "DATA.BIN", "data");
                  write_file(d / kJournal, "");
                  fs::permissions(d / kJournal, fs::perms::owner_read | fs::perms::owner_write);
                  own(d / kJournal, kNobody);
              },
              kCommand, Expect::refused,
              "The journal .DATA.BIN.vrlx-journal belongs to nobody (user 65534), not to this file's owner or to "
              "you.\r\nIts owner or root can finish the run it records, or delete it to give the run up."},
        Rerun{"the file's owner and a journal of root's it cannot remove", false,
              [](const fs::path& d) {
                  write_file(d / "DATA.BIN", "data");
                  own(d / "DATA.BIN", kNobody);
                  write_file(d / kJournal, "");
                  fs::permissions(d / kJournal, fs::perms::owner_read | fs::perms::owner_write);
              },
              kCommand, Expect::refused,
              "The journal .DATA.BIN.vrlx-journal belongs to root (user 0), not to this file's owner or to you.\r\n"
              "Its owner or root can finish the run it records, or delete it to give the run up.",
              RunAs::unprivileged_user},
        Rerun{"vorlix and another user's journal",
              false,
              [](const fs::path& d) {
                  write_file(d / "DATA.BIN", "data");
                  write_file(d / kJournal, "");
                  own(d / kJournal, kNobody);
              },
              {"encrypt", "--in-place", "--pen-file", "PENS", "DATA.BIN"},
              Expect::refused,
              "belongs to nobody (user 65534)"}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.what))
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        return name;
    });

// A name that leaves no room for the plain journal name gets one of fixed length, which the
// same command finds again after a stop.
TEST(JournalName, LongNameHasAJournalThatFits)
{
    ScratchDirectory directory;
    // The plain journal name would be a dot, the 250 letters and the 13 characters of
    // .vrlx-journal: 264 in all, over the usual limit of 255 for one name.
    const std::string name(250, 'n');
    const std::string original = random_bytes(3000, 53);
    write_file(directory / name, original);
    write_file(directory / "pens", "1.5\n");
    const VorlixResult run =
        run_vorlix({"encrypt", "--in-place", "--quiet", "--pen-file", "pens", name}, directory.path());
    EXPECT_EQ(run.exit_status, 0) << run.error;
    EXPECT_TRUE(read_file(directory / name) != original);
    // An exact list, so a journal left behind under any name would fail the test.
    EXPECT_EQ(entry_names(directory.path()), (std::vector<std::string>{name, "pens"}));
}

// The longest names get the hashed journal, and the same command finds it again after a stop.
TEST(JournalName, LongNameStoppedIsFinishedByTheSameCommand)
{
    // The two ends of the range: 242 is the shortest name whose plain journal name is too long, at
    // 1 + 242 + 13 = 256, and 255 is the longest name a file can usually have.
    for (const std::size_t length : {242u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        const std::vector<std::string> arguments{"encrypt", "--in-place", "--quiet", "--pen-file", "pens", name};
        const std::string original = random_bytes(kFileSize, 54);
        ScratchDirectory reference;
        write_file(reference / name, original);
        write_file(reference / "pens", "1.5\n2.5\n3.5\n");
        ASSERT_EQ(run_vorlix(arguments, reference.path()).exit_status, 0);

        ScratchDirectory directory;
        write_file(directory / name, original);
        write_file(directory / "pens", "1.5\n2.5\n3.5\n");
        // Counts entries instead of looking for a name, since the journal's name is what is being
        // tested. The data file and pens make two, so a third is taken for the journal.
        const auto journal_there = [&] { return entry_names(directory.path()).size() > 2; };
        RunningVorlix run(arguments, directory.path());
        // The wait is bounded: if no journal is ever seen, the loop ends after 30 seconds instead
        // of hanging the test.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!journal_there() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.signal(SIGTERM);
        const VorlixResult stopped = run.finish();
        if (stopped.exit_status == 0)
            continue; // it ended before the signal came: nothing to finish
        ASSERT_EQ(stopped.exit_status, 143) << stopped.error;
        const std::vector<std::string> entries = entry_names(directory.path());
        ASSERT_EQ(entries.size(), 3u);
        // The journal is expected first because a dot sorts before n and p. Only the length is
        // compared, 14 characters and 16 digits making 30, so the digits themselves are left open.
        EXPECT_EQ(entries.front().size(), std::string(".vrlx-journal-0123456789abcdef").size()) << entries.front();
        // Nothing tells this run where the journal is; it has to arrive at the same name from the
        // same arguments.
        const VorlixResult finished = run_vorlix(arguments, directory.path());
        EXPECT_EQ(finished.exit_status, 0) << finished.error;
        EXPECT_TRUE(read_file(directory / name) == read_file(reference / name));
        EXPECT_EQ(entry_names(directory.path()), (std::vector<std::string>{name, "pens"}));
    }
}

} // namespace
} // namespace vrlx
