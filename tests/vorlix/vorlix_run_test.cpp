// The whole program over fakes: what reaches the files, the streams and the exit status.
#include "engine/journal_record.h"
#include "tests/support/random_bytes.h"
#include "tests/vorlix/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vrlx {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::FakeHost;
using testing::legacy_binary;
using testing::legacy_text;
using testing::text_of;

Bytes random_bytes(std::size_t count, unsigned seed)
{
    return testing::random_bytes<Bytes>(count, seed);
}

const std::string kLetter = "Dear Martha,\nthank you for your letter of last week. We arrived safely.\n";

TEST(VorlixRun, DecryptsToStandardOutputWithPensFromAFile)
{
    FakeHost host;
    Bytes plain;
    for (int copy = 0; copy < 40; ++copy)
        plain.insert(plain.end(), kLetter.begin(), kLetter.end());
    host.files.add_file("secret.vrx", legacy_binary(plain, {"1234.5", "77"}));
    host.files.add_file("pens", bytes_of("1234.5\n77\n"));
    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pens", "secret.vrx"}), 0);
    EXPECT_EQ(host.streams.output, text_of(plain));
    EXPECT_EQ(host.streams.error, "");
}

TEST(VorlixRun, EncryptsTextAsTheTextToolDoesAndDecryptsItBack)
{
    FakeHost host;
    host.files.add_file("letter.txt", bytes_of(kLetter));
    host.streams.input = "2.5\n-9\n";
    ASSERT_EQ(host.run({"encrypt", "--text", "--pen-file", "-", "letter.txt", "-o", "letter.vrx"}), 0);
    EXPECT_EQ(host.files.contents("letter.vrx"), legacy_text(bytes_of(kLetter), {"2.5", "9"}, TextMode::encrypt));

    host.prompt.answers = {"2.5", "-9", ""};
    ASSERT_EQ(host.run({"decrypt", "--text", "letter.vrx"}), 0);
    EXPECT_EQ(host.streams.output, kLetter);
}

TEST(VorlixRun, ShowsOnlyTextOnATerminal)
{
    FakeHost host;
    host.streams.output_terminal = true;
    host.files.add_file("binary.vrx", legacy_binary(random_bytes(100, 2), {"5"}));
    host.files.add_file("letter.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.files.add_file("pen", bytes_of("5\n"));

    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "binary.vrx"}), 1);
    EXPECT_EQ(host.streams.output, "");
    EXPECT_TRUE(host.streams.error.ends_with(
        "vorlix: standard output: is a terminal and the result is not text; use -o FILE or redirect it\n"))
        << host.streams.error;

    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx"}), 0);
    EXPECT_EQ(host.streams.output, kLetter);
}

// Neither format's encrypted result is text a terminal shows as it is: the text format moves
// small letters onto DEL (127) too. Refused before the pens are typed.
TEST(VorlixRun, RefusesToEncryptToATerminalBeforeAskingForPens)
{
    const struct {
        std::vector<std::string> line;
        const char* error;
    } cases[] = {
        {{"encrypt", "letter.txt"},
         "vorlix: standard output: is a terminal, and an encrypted file is not text; use -o FILE or redirect it\n"},
        {{"encrypt", "--text", "letter.txt"},
         "vorlix: standard output: is a terminal, and encrypted text holds DEL (127), which a terminal does not "
         "show; use -o FILE or redirect it\n"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(::testing::PrintToString(sample.line));
        FakeHost host;
        host.streams.output_terminal = true;
        host.files.add_file("letter.txt", bytes_of(kLetter));
        EXPECT_EQ(host.run(sample.line), 1);
        EXPECT_EQ(host.streams.error, sample.error);
        EXPECT_TRUE(host.prompt.questions.empty());
    }
    // What the text format makes of the letter with pen 5 holds DEL: the refusal is no caution.
    const auto encrypted = legacy_text(bytes_of(kLetter), {"5"}, TextMode::encrypt);
    EXPECT_NE(std::ranges::count(encrypted, 0x7F), 0);
}

TEST(VorlixRun, NeverReplacesAnOutputWithoutForceAndAsksNoPenForNothing)
{
    FakeHost host;
    host.files.add_file("letter.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.files.add_file("letter.txt", bytes_of("keep me"));
    host.prompt.answers = {"5", ""};

    EXPECT_EQ(host.run({"decrypt", "letter.vrx", "-o", "letter.txt"}), 1);
    EXPECT_EQ(text_of(host.files.contents("letter.txt")), "keep me");
    EXPECT_TRUE(host.prompt.questions.empty());
    EXPECT_EQ(host.streams.error, "vorlix: letter.txt: already exists; use --force to replace it\n");

    EXPECT_EQ(host.run({"decrypt", "--force", "letter.vrx", "-o", "letter.txt"}), 0);
    EXPECT_EQ(text_of(host.files.contents("letter.txt")), kLetter);
}

TEST(VorlixRun, RefusesToWriteOverItsOwnInput)
{
    FakeHost host;
    host.files.add_file("letter", bytes_of(kLetter));
    host.files.add_file("pen", bytes_of("5\n"));
    EXPECT_EQ(host.run({"encrypt", "--force", "--pen-file", "pen", "letter", "-o", "./letter"}), 1);
    EXPECT_EQ(text_of(host.files.contents("letter")), kLetter);
}

TEST(VorlixRun, WritesEachInputIntoTheOutputDirectory)
{
    FakeHost host;
    host.files.add_directory("/work/a");
    host.files.add_directory("/work/plain");
    host.files.add_file("a/One File.vrx", legacy_binary(bytes_of("one"), {"3"}));
    host.files.add_file("two.vrx", legacy_binary(bytes_of("two"), {"3"}));
    host.files.add_file("pen", bytes_of("3"));
    ASSERT_EQ(host.run({"decrypt", "--pen-file", "pen", "--output-dir", "plain", "a/One File.vrx", "two.vrx"}), 0);
    EXPECT_EQ(text_of(host.files.contents("plain/One File")), "one");
    EXPECT_EQ(text_of(host.files.contents("plain/two")), "two");
}

TEST(VorlixRun, RewritesInPlaceUnderTheHostName)
{
    FakeHost host;
    const Bytes plain = random_bytes(1300, 3);
    host.files.add_file("my long lower-case name.data", plain);
    host.files.add_file("pens", bytes_of("8\n&h1F\n"));
    ASSERT_EQ(host.run({"encrypt", "--in-place", "--pen-file", "pens", "my long lower-case name.data"}), 0);
    EXPECT_EQ(host.files.contents("my long lower-case name.data"), legacy_binary(plain, {"8", "&H1F"}));
    EXPECT_EQ(host.files.open_handles(), 0);
    // The journal was beside the file under its host name, its directory made durable, and
    // is gone again.
    const std::string journal = "/work/.my long lower-case name.data.vrlx-journal";
    const auto& log = host.files.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "create " + journal), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "remove " + journal), log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "sync-dir /work"), 2);
    EXPECT_EQ(host.files.names_in("/work"), (std::vector<std::string>{"my long lower-case name.data", "pens"}));

    // Named twice, a file would get every pass twice: in the binary format no change at all.
    const Bytes before = host.files.contents("my long lower-case name.data");
    EXPECT_EQ(host.run({"encrypt", "--in-place", "--pen-file", "pens", "my long lower-case name.data",
                        "./my long lower-case name.data"}),
              1);
    EXPECT_EQ(host.files.contents("my long lower-case name.data"), before);
}

// A whole latest record whose window lost the records before it: the journal is refused in
// words that say so, not as one with no record at all, and nothing is written.
TEST(VorlixRun, AJournalMissingRecordsBeforeItsLatestIsRefusedAsSuch)
{
    FakeHost host;
    const Bytes plain = random_bytes(8000, 4);
    host.files.add_file("data", plain);
    host.files.add_file("pens", bytes_of("8\n"));
    JournalRecord latest;
    latest.sequence = 2;
    latest.tool = "VRLX";
    latest.length = plain.size();
    latest.zone_size = 1024;
    latest.stretch_size = 512;
    latest.window = kWindow;
    latest.position = 2048;
    latest.key_index = 2048;
    latest.old_sums = {1, 2};
    Bytes record;
    encode_record(latest, record);
    Bytes journal(slot_offset(2), 0);
    journal.insert(journal.end(), record.begin(), record.end());
    host.files.add_file("/work/.data.vrlx-journal", journal);

    EXPECT_EQ(host.run({"encrypt", "--in-place", "--pen-file", "pens", "data"}), 1);
    EXPECT_EQ(host.streams.error,
              "vorlix: data: the journal .data.vrlx-journal is damaged: records before its latest are missing, so "
              "where the run stood is unknown and the file may be part rewritten; delete it only if the file is as "
              "it should be\n");
    EXPECT_EQ(host.files.contents("data"), plain);
    EXPECT_EQ(host.files.contents("/work/.data.vrlx-journal"), journal);
}

TEST(VorlixRun, UsageErrorsEndWithStatusTwo)
{
    const std::vector<std::vector<std::string>> lines{
        {},
        {"frobnicate"},
        {"decrypt"},
        {"decrypt", "--no-such-option", "a"},
        {"decrypt", "a", "b"},
        {"decrypt", "-o", "x", "--in-place", "a"},
        {"decrypt", "--in-place", "-"},
        {"decrypt", "--pen-file", "-", "-"},
        {"decrypt", "--pen-file", "/dev/stdin", "-"},
        {"encrypt", "--pen-file", "/dev/fd/0", "-"},
        {"recover", "a", "b"},
        {"recover", "--top", "0", "a"},
        {"decrypt", "1234.5", "a", "-o"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line));
        FakeHost host;
        EXPECT_EQ(host.run(line), 2);
        EXPECT_TRUE(host.streams.error.starts_with("vorlix: ")) << host.streams.error;
        EXPECT_TRUE(host.streams.output.empty());
    }
}

TEST(VorlixRun, AWordWhereTheCommandBelongsIsNamedWithTheNearestCommand)
{
    const struct {
        std::vector<std::string> line;
        const char* message;
    } cases[] = {
        {{"decrpyt", "x"}, "decrpyt: unknown command; did you mean 'vorlix decrypt'?"},
        {{"Encrypt", "x"}, "Encrypt: unknown command; did you mean 'vorlix encrypt'?"},
        {{"recovr", "x"}, "recovr: unknown command; did you mean 'vorlix recover'?"},
        {{"foo", "x"}, "foo: unknown command; the commands are decrypt, encrypt and recover"},
        {{"SAMPLE.VRX"},
         "SAMPLE.VRX: unknown command; the commands are decrypt, encrypt and recover; to decrypt this file: "
         "'vorlix decrypt SAMPLE.VRX'"},
        {{"-d", "x"}, "-d: is no option of vorlix; to decrypt, use 'vorlix decrypt FILE'"},
        {{"--encrypt", "x"}, "--encrypt: is no option of vorlix; to encrypt, use 'vorlix encrypt FILE'"},
        {{"--decrpyt"}, "--decrpyt: unknown option; did you mean 'vorlix decrypt'?"},
        {{"-x", "decrypt", "x"},
         "-x: unknown option before the command; the commands are decrypt, encrypt and recover"},
        {{"-q", "decrypt", "x"}, "-q: an option of the command, so it goes after it: 'vorlix decrypt -q ...'"},
        {{"--pen-file=p", "decrypt", "x"},
         "--pen-file=p: an option of the command, so it goes after it: 'vorlix decrypt --pen-file=p ...'"},
        {{"--crib", "x", "recover"},
         "--crib: an option of the command, so it goes after it: 'vorlix recover --crib ...'"},
        {{"enc", "x"}, "enc: unknown command; did you mean 'vorlix encrypt'?"},
        {{"re", "x"}, "re: unknown command; did you mean 'vorlix recover'?"},
        {{"e", "x"}, "e: unknown command; did you mean 'vorlix encrypt'?"},
        {{}, "usage: a command is required: decrypt, encrypt or recover"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(::testing::PrintToString(line.line));
        FakeHost host;
        EXPECT_EQ(host.run(line.line), 2);
        EXPECT_EQ(host.streams.error, "vorlix: " + std::string(line.message) + "\nRun 'vorlix --help' for usage.\n");
    }
}

// A pen given where a file belongs is told of as a pen, never repeated; a file name that
// starts with '-' is told of as such.
TEST(VorlixRun, AWordThatIsNoFileIsToldOfAsWhatItLooksLike)
{
    const std::string pens_are_no_arguments =
        ": an INPUT names no file and reads as a pen, but pens are never arguments, where every user of the "
        "machine could read them: type them when asked, or give them with --pen-file FILE (- for standard "
        "input) or --pen-fd N\n";
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {{"decrypt", "SAMPLE.VRX", "1234.5"}, "decrypt" + pens_are_no_arguments},
        {{"decrypt", "--in-place", "SAMPLE.VRX", "1234.5"}, "decrypt" + pens_are_no_arguments},
        {{"encrypt", "-o", "x", "1e3"}, "encrypt" + pens_are_no_arguments},
        // A file of that name is a file.
        {{"decrypt", "SAMPLE.VRX", "2024"}, "decrypt: several inputs need --in-place or --output-dir\n"},
        {{"encrypt", "-o", "x", "-dash.txt"},
         "-dash.txt: looks like an option, and the command has none of that name; a file whose name starts with "
         "'-' goes after '--' ('vorlix encrypt ... -- -dash.txt') or as ./-dash.txt\n"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(::testing::PrintToString(line.line));
        FakeHost host;
        host.files.add_file("SAMPLE.VRX", bytes_of("x"));
        host.files.add_file("2024", bytes_of("x"));
        EXPECT_EQ(host.run(line.line), 2);
        EXPECT_EQ(host.streams.error, "vorlix: " + line.message + "Run 'vorlix --help' for usage.\n");
        EXPECT_TRUE(host.prompt.questions.empty());
    }
}

TEST(VorlixRun, HelpAndVersionGoToStandardOutput)
{
    for (const auto& line : std::vector<std::vector<std::string>>{
             {"--help"}, {"decrypt", "--help"}, {"encrypt", "-h"}, {"recover", "--help"}, {"--version"}}) {
        SCOPED_TRACE(::testing::PrintToString(line));
        FakeHost host;
        EXPECT_EQ(host.run(line), 0);
        EXPECT_FALSE(host.streams.output.empty());
        EXPECT_TRUE(host.streams.error.empty());
    }
    FakeHost host;
    host.run({"recover", "--help"});
    EXPECT_NE(host.streams.output.find("out of reach"), std::string::npos);
}

TEST(VorlixRun, FailuresNameTheFileInTheHostsWords)
{
    FakeHost host;
    host.files.add_file("pen", bytes_of("1"));
    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "missing.vrx"}), 1);
    EXPECT_EQ(host.streams.error, "vorlix: missing.vrx: No such file or directory\n");
}

TEST(VorlixRun, AnInterruptionLeavesNoOutput)
{
    FakeHost host;
    host.files.add_file("letter.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.files.add_file("pen", bytes_of("5"));
    host.interruption.asked = true;
    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx", "-o", "letter.txt"}), 130);
    EXPECT_FALSE(host.files.exists("letter.txt"));
    EXPECT_EQ(host.files.names_in("/work"), (std::vector<std::string>{"letter.vrx", "pen"}));
}

} // namespace
} // namespace vrlx
