// vorlix and the host's own kinds of files: modes kept whatever the umask, a FIFO and a
// device as outputs, links followed to another directory, pens from pipes, FIFOs, process
// substitutions and inherited descriptors, Ctrl-C at a real prompt, and the lock a rewrite
// in place takes, which every reader shares.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;

// Each test gets its own directory with a one-pen file and the sample that this pen opens. The
// sample is a copy because tests change its permissions.
class VorlixHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(file("pen"), "1234.5\n");
        std::filesystem::copy_file(std::filesystem::path(VRLX_SOURCE_DIR) / "docs" / "SAMPLE.VRX", file("SAMPLE.VRX"));
    }
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }
    // The permission bits of a file.
    unsigned mode(const std::string& name) const
    {
        // Zeroed first, so that a failed stat gives mode 0, which no test here expects. The mask
        // drops the file type and keeps the permission, set-ID and sticky bits.
        struct stat status {};
        ::stat(file(name).c_str(), &status);
        return status.st_mode & 07777;
    }
    // Runs a bash command line in the scratch directory with vorlix as "$V".
    VorlixResult shell(const std::string& command) const
    {
        // Bash by name, because the commands use process substitution, which plain sh need not
        // have. The quoting lets the path of the program hold blanks.
        return run_program("/bin/bash", {"-c", "V=" + shell_quoted(vorlix_binary()) + "; " + command},
                           m_directory.path());
    }

    ScratchDirectory m_directory;
};

// Whether some process holds a flock on the file, as the kernel lists it; looking takes no lock
// that could be in the way of the one looked for.
bool flock_held_on(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

// What the umask alone would do to a new file: 0664 under 022 becomes 0644 and 0640 under 077
// becomes 0600, each short of the input's mode. A private 0600 input under 022 has the opposite
// risk, an output that others can read.
TEST_F(VorlixHost, OutputsKeepTheInputsModeWhateverTheUmask)
{
    const struct {
        unsigned input;
        const char* umask;
        const char* why;
    } cases[] = {
        {0600, "022", "private stays private"},
        {0664, "022", "bits the umask would take stay"},
        {0640, "077", "and bits the umask would take from a group"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.why);
        // Each round has to create its output anew, or the mode seen could be that of the round
        // before.
        std::filesystem::remove(file("out.txt"));
        std::filesystem::permissions(file("SAMPLE.VRX"), static_cast<std::filesystem::perms>(run.input));
        const auto result =
            shell(std::string("umask ") + run.umask + "; \"$V\" decrypt --pen-file pen -o out.txt SAMPLE.VRX");
        ASSERT_EQ(result.exit_status, 0) << result.error;
        EXPECT_EQ(mode("out.txt"), run.input);
    }
    // Over an existing private file with --force, the result stays private.
    write_file(file("private.txt"), "old");
    std::filesystem::permissions(file("private.txt"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The input is now readable by everyone while the existing output is 0600, so the check below
    // shows that the mode of the file replaced wins over the input's.
    std::filesystem::permissions(file("SAMPLE.VRX"), static_cast<std::filesystem::perms>(0644));
    ASSERT_EQ(
        run_vorlix({"decrypt", "--force", "--pen-file", "pen", "-o", "private.txt", "SAMPLE.VRX"}, m_directory.path())
            .exit_status,
        0);
    EXPECT_EQ(mode("private.txt"), 0600u);
    EXPECT_TRUE(read_file(file("private.txt")).starts_with("If you can read this"));
}

TEST_F(VorlixHost, WritesIntoFifosAndDevicesAndThroughLinks)
{
    const std::string plain = run_vorlix({"decrypt", "--pen-file", "pen", "SAMPLE.VRX"}, m_directory.path()).output;
    // A fatal check, since this text is the yardstick for the rest of the test: if the sample did
    // not decrypt, equal outputs would prove nothing.
    ASSERT_TRUE(plain.starts_with("If you can read this"));

    // The reader starts first and in the background, as opening a FIFO to write waits for a
    // reader. The status is saved before wait, which would overwrite $?, and wait lets cat finish
    // from-pipe before the test reads it.
    const auto fifo = shell("mkfifo pipe; cat pipe > from-pipe & \"$V\" decrypt --pen-file pen -o pipe SAMPLE.VRX; "
                            "status=$?; wait; exit $status");
    EXPECT_EQ(fifo.exit_status, 0) << fifo.error;
    EXPECT_EQ(read_file(file("from-pipe")), plain);

    const auto null = run_vorlix({"decrypt", "--pen-file", "pen", "-o", "/dev/null", "SAMPLE.VRX"}, m_directory.path());
    EXPECT_EQ(null.exit_status, 0) << null.error;
    // An output moved into place by renaming could have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const auto dash = run_vorlix({"decrypt", "--pen-file", "pen", "-o", "-", "SAMPLE.VRX"}, m_directory.path());
    EXPECT_EQ(dash.output, plain);
    // The dash means standard output and must not be taken as a file name.
    EXPECT_FALSE(std::filesystem::exists(file("-")));
    // Standard output by its device name, into a file the shell opened: written, not replaced.
    const auto named = shell("\"$V\" decrypt --pen-file pen -o /dev/stdout SAMPLE.VRX > redirected");
    EXPECT_EQ(named.exit_status, 0) << named.error;
    EXPECT_EQ(read_file(file("redirected")), plain);

    // A link into another directory: the file there is replaced, the link stays.
    std::filesystem::create_directory(file("real"));
    write_file(file("real/target.txt"), "old");
    // A relative target counts from the link's own directory, not from the one the program runs
    // in.
    std::filesystem::create_symlink("real/target.txt", file("link.txt"));
    const auto linked =
        run_vorlix({"decrypt", "--force", "--pen-file", "pen", "-o", "link.txt", "SAMPLE.VRX"}, m_directory.path());
    EXPECT_EQ(linked.exit_status, 0) << linked.error;
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.txt")));
    EXPECT_EQ(read_file(file("real/target.txt")), plain);
    // The directory of the target holds nothing else, so no working file was left there.
    EXPECT_EQ(entry_names(file("real")), (std::vector<std::string>{"target.txt"}));
}

TEST_F(VorlixHost, ReadsPensFromPipesFifosAndDescriptors)
{
    const std::string plain = run_vorlix({"decrypt", "--pen-file", "pen", "SAMPLE.VRX"}, m_directory.path()).output;
    // A pipe or FIFO can be read only once and not rewound, so these pens must be taken in a
    // single pass. In the FIFO case the writer runs in the background, because its open waits
    // until vorlix opens the other end, and s keeps the status of vorlix from being overwritten by
    // that of rm.
    const struct {
        const char* command;
        const char* why;
    } cases[] = {
        {"\"$V\" decrypt --pen-file <(echo 1234.5) SAMPLE.VRX", "a process substitution"},
        {"echo 1234.5 | \"$V\" decrypt --pen-file /dev/stdin SAMPLE.VRX", "/dev/stdin as a pipe"},
        {"\"$V\" decrypt --pen-file /dev/fd/3 SAMPLE.VRX 3< <(echo 1234.5)", "/dev/fd/3"},
        {"\"$V\" decrypt --pen-fd 3 SAMPLE.VRX 3<pen", "--pen-fd"},
        {"mkfifo pens; (echo 1234.5 > pens &); \"$V\" decrypt --pen-file pens SAMPLE.VRX; s=$?; rm pens; exit $s",
         "a FIFO"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.why);
        const auto result = shell(run.command);
        EXPECT_EQ(result.exit_status, 0) << result.error;
        EXPECT_EQ(result.output, plain);
    }
}

// A write that fails part way through the second file (past the file-size limit, as on a
// full disk) leaves the first done: the run says so, and the second alone finishes.
TEST_F(VorlixHost, InPlaceAfterAFailureNamesTheFilesDoneAndNot)
{
    const std::string small = random_bytes(20000, 11);
    const std::string large = random_bytes(300000, 12);
    write_file(file("a.bin"), small);
    write_file(file("b.bin"), large);
    write_file(file("expected.bin"), large);
    ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, {"EXPECTED.BIN", "1234.5"}, m_directory.path()).exit_status, 0);

    const auto failed = run_vorlix({"encrypt", "--in-place", "--quiet", "--pen-file", "pen", "a.bin", "b.bin"},
                                   m_directory.path(), {}, {.file_size = 65536});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_TRUE(failed.error.starts_with("vorlix: done, leave it out of a rerun: a.bin\nvorlix: b.bin: "))
        << failed.error;
    EXPECT_TRUE(failed.error.ends_with("\nvorlix: not done: b.bin\n")) << failed.error;

    const auto rest =
        run_vorlix({"encrypt", "--in-place", "--quiet", "--pen-file", "pen", "b.bin"}, m_directory.path());
    EXPECT_EQ(rest.exit_status, 0) << rest.error;
    EXPECT_TRUE(read_file(file("b.bin")) == read_file(file("expected.bin")));
    EXPECT_TRUE(read_file(file("a.bin")) != small);
}

TEST_F(VorlixHost, CtrlCAtThePromptEndsOnANewLineWithStatus130)
{
    if (!VorlixTerminal::available())
        GTEST_SKIP() << "tmux is not installed";
    VorlixTerminal terminal({"decrypt", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    // The key is pressed only once the prompt is on the screen; earlier, it could reach the
    // program before it asks for a pen.
    ASSERT_TRUE(terminal.wait_for("Pen 1:"));
    terminal.press_interrupt();
    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by it.
    EXPECT_EQ(terminal.wait_for_exit(), 130) << terminal.screen();
    const std::string screen = terminal.screen();
    // The message must start on a line of its own, not behind the prompt.
    EXPECT_NE(screen.find("Pen 1:\nvorlix: pens: interrupted"), std::string::npos) << screen;
    // An interrupt at the prompt comes before any output is made.
    EXPECT_FALSE(std::filesystem::exists(file("sample.txt")));
}

// Ctrl-D on an empty line is the end of input and not a signal, so the run ends as an ordinary
// error, status 1, for want of a single pen. The terminal shows no line break for it, so vorlix
// has to write one before its message.
TEST_F(VorlixHost, CtrlDAtThePromptEndsTheLineBeforeTheMessage)
{
    if (!VorlixTerminal::available())
        GTEST_SKIP() << "tmux is not installed";
    VorlixTerminal terminal({"decrypt", "SAMPLE.VRX", "-o", "sample.txt"}, m_directory.path());
    ASSERT_TRUE(terminal.wait_for("Pen 1:"));
    terminal.press_end_of_input();
    EXPECT_EQ(terminal.wait_for_exit(), 1) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_NE(screen.find("Pen 1:\nvorlix: pens: none given"), std::string::npos) << screen;
}

// While vorlix reads a file (here held at the open of its output FIFO), a rewrite in place is
// refused, and the output is the whole input's, never part of a rewritten file.
TEST_F(VorlixHost, AReaderHoldsOffARewriteInPlace)
{
    const std::string original = random_bytes(300000, 13);
    write_file(file("DATA.BIN"), original);
    write_file(file("EXPECTED.BIN"), original);
    ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, {"EXPECTED.BIN", "1234.5"}, m_directory.path()).exit_status, 0);
    ASSERT_EQ(::mkfifo(file("OUT.FIFO").c_str(), 0600), 0);
    RunningVorlix reader({"encrypt", "--quiet", "--pen-file", "pen", "-o", "OUT.FIFO", "DATA.BIN"}, m_directory.path());
    for (int wait = 0; wait < 1000 && !flock_held_on(file("DATA.BIN")); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(flock_held_on(file("DATA.BIN")));

    const auto refused = run_tool(VRLX_BINARY_TOOL, {"DATA.BIN", "1234.5"}, m_directory.path());
    EXPECT_EQ(refused.exit_status, 70);
    EXPECT_TRUE(read_file(file("OUT.FIFO")) == read_file(file("EXPECTED.BIN")));
    EXPECT_EQ(reader.finish().exit_status, 0);
    EXPECT_TRUE(read_file(file("DATA.BIN")) == original);
}

// While a rewrite in place holds its lock, every reader is refused before it writes anything.
TEST_F(VorlixHost, EveryReaderIsRefusedWhileARewriteInPlaceHoldsTheFile)
{
    const std::string original = random_bytes(100000, 14);
    write_file(file("DATA.BIN"), original);
    std::filesystem::create_directory(file("out"));
    const int held = ::open(file("DATA.BIN").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const char* readers[] = {
        R"("$V" encrypt --quiet --pen-file pen -o - DATA.BIN)",
        R"("$V" encrypt --quiet --pen-file pen -o OUT.BIN DATA.BIN)",
        R"("$V" encrypt --quiet --pen-file pen --output-dir out DATA.BIN)",
        R"("$V" encrypt --quiet --pen-file pen - < DATA.BIN)",
        R"("$V" recover DATA.BIN)",
    };
    for (const char* reader : readers) {
        SCOPED_TRACE(reader);
        const auto result = shell(reader);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.error.find(": is being rewritten in place by another run; read it once that run has ended"),
                  std::string::npos)
            << result.error;
        EXPECT_EQ(result.output, "");
    }
    ::close(held);
    EXPECT_FALSE(std::filesystem::exists(file("OUT.BIN")));
    EXPECT_TRUE(std::filesystem::is_empty(file("out")));
    EXPECT_TRUE(read_file(file("DATA.BIN")) == original);
}

// Standard output or error that writes into an input is refused before anything is read or
// written: the file stays as it was (nothing said when standard error is that file).
TEST_F(VorlixHost, StandardStreamsIntoAnInputAreRefused)
{
    const std::string original = random_bytes(100000, 15);
    const std::string into_output = "vorlix: standard output: writes into IN.BIN, an input; give the result another "
                                    "place with -o\n";
    const struct {
        const char* command;
        std::string error;
    } cases[] = {
        {R"("$V" encrypt --quiet --pen-file pen -o - IN.BIN >> IN.BIN)", into_output},
        {R"("$V" encrypt --quiet --pen-file pen -o /dev/stdout IN.BIN 1<> IN.BIN)", into_output},
        {R"("$V" encrypt --quiet --pen-file pen - < IN.BIN >> IN.BIN)",
         "vorlix: standard output: writes into the file on standard input, an input; give the result another place "
         "with -o\n"},
        {R"("$V" decrypt --in-place --quiet --pen-file pen IN.BIN 2>> IN.BIN)", ""},
        {R"("$V" decrypt --quiet --pen-file pen -o OUT.BIN IN.BIN 2>> IN.BIN)", ""},
        {R"("$V" recover IN.BIN >> IN.BIN)",
         "vorlix: standard output: writes into IN.BIN, an input; give the report another place\n"},
        {R"("$V" recover - < IN.BIN >> IN.BIN)",
         "vorlix: standard output: writes into the file on standard input, an input; give the report another place\n"},
        {R"("$V" recover IN.BIN 2>> IN.BIN)", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.command);
        write_file(file("IN.BIN"), original);
        const auto result = shell(item.command);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.error, item.error);
        EXPECT_TRUE(read_file(file("IN.BIN")) == original);
        EXPECT_FALSE(std::filesystem::exists(file("OUT.BIN")));
        EXPECT_FALSE(std::filesystem::exists(file(".IN.BIN.vrlx-journal")));
    }
}

} // namespace
} // namespace vrlx
