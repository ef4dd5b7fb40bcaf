// decrypt and encrypt over fakes, where the host is what the behaviour is about: the new
// file's mode, links and devices as outputs, the text format's eighth bit, the judge of a
// decrypted result, batches that go on after a failure, and the checks made before the pens.
#include "tests/support/random_bytes.h"
#include "tests/vorlix/fake_host.h"
#include "tests/vorlix/format_files.h"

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

const std::string kLetter = "Dear Martha,\nthank you for your letter of last week. We arrived safely.\n";

// The index in the log of the first entry that starts with `prefix`, or the log's size.
std::size_t first_in_log(const std::vector<std::string>& log, const std::string& prefix)
{
    return static_cast<std::size_t>(
        std::ranges::find_if(log, [&](const std::string& entry) { return entry.starts_with(prefix); }) - log.begin());
}

TEST(VorlixOutputMode, TheNewFileAndItsTemporaryHaveTheInputsModeAndReplacingNeverWidensIt)
{
    const struct {
        std::uint32_t input;
        std::optional<std::uint32_t> existing;
        std::uint32_t expected;
        const char* why;
    } cases[] = {
        {0600, std::nullopt, 0600, "a private input gives a private result"},
        {0664, std::nullopt, 0664, "the bits as they are, whatever the umask"},
        {04755, std::nullopt, 0755, "never a set-user bit on a new file"},
        {0644, 0600, 0600, "a private file replaced stays private"},
        {0600, 0644, 0600, "a private input replacing an open file"},
        {0640, 0604, 0600, "only the bits both give"},
    };
    for (const auto& mode : cases) {
        SCOPED_TRACE(mode.why);
        FakeHost host;
        host.files.add_file("sec.vrx", legacy_binary(bytes_of(kLetter), {"5"}), mode.input);
        host.files.add_file("pen", bytes_of("5\n"));
        std::vector<std::string> arguments{"decrypt", "--pen-file", "pen", "sec.vrx", "-o", "sec.txt"};
        if (mode.existing) {
            host.files.add_file("sec.txt", bytes_of("old"), *mode.existing);
            arguments.push_back("--force");
        }
        ASSERT_EQ(host.run(arguments), 0) << host.streams.error;
        EXPECT_EQ(host.files.permissions("sec.txt"), mode.expected);
        EXPECT_EQ(text_of(host.files.contents("sec.txt")), kLetter);
        // The temporary file had its mode before its first byte.
        const auto& log = host.files.log();
        EXPECT_LT(first_in_log(log, "chmod /work/.sec.txt.vorlix-"), first_in_log(log, "write /work/.sec.txt"));
    }
}

TEST(VorlixOutputMode, FromStandardInputANewFileIsMadeAsARedirectionMakesIt)
{
    FakeHost host;
    host.files.add_file("pen", bytes_of("5\n"));
    host.streams.input = text_of(legacy_binary(bytes_of(kLetter), {"5"}));
    ASSERT_EQ(host.run({"decrypt", "--pen-file", "pen", "-", "-o", "new.txt"}), 0);
    EXPECT_EQ(first_in_log(host.files.log(), "chmod"), host.files.log().size());

    host.files.add_file("kept.txt", bytes_of("old"), 0600);
    host.streams = {};
    host.streams.input = text_of(legacy_binary(bytes_of(kLetter), {"5"}));
    ASSERT_EQ(host.run({"decrypt", "--force", "--pen-file", "pen", "-", "-o", "kept.txt"}), 0);
    EXPECT_EQ(host.files.permissions("kept.txt"), 0600u);
}

TEST(VorlixOutputPlace, DashIsStandardOutputLinksAreFollowedAndDevicesWrittenDirectly)
{
    FakeHost host;
    host.files.add_directory("/work/elsewhere");
    host.files.add_file("letter.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.files.add_file("pen", bytes_of("5\n"));
    host.files.add_link("link", "elsewhere/target.txt");
    host.files.add_device("/dev/sink");

    for (const auto* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        host.streams.output.clear();
        ASSERT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx", "-o", name}), 0);
        EXPECT_EQ(host.streams.output, kLetter);
        EXPECT_FALSE(host.files.exists(name));
    }

    // A dangling link makes the file it names, and the link stays.
    ASSERT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx", "-o", "link"}), 0);
    EXPECT_TRUE(host.files.is_link("link"));
    EXPECT_EQ(text_of(host.files.contents("elsewhere/target.txt")), kLetter);
    // With --force the link's target is replaced, by a temporary file beside the target.
    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx", "-o", "link"}), 1);
    ASSERT_EQ(host.run({"decrypt", "--force", "--pen-file", "pen", "letter.vrx", "-o", "link"}), 0);
    EXPECT_TRUE(host.files.is_link("link"));
    EXPECT_LT(first_in_log(host.files.log(), "create /work/elsewhere/.target.txt.vorlix-"), host.files.log().size());
    EXPECT_EQ(first_in_log(host.files.log(), "create /work/.link"), host.files.log().size());

    // A device needs no --force and is neither created nor renamed.
    const auto logged = host.files.log().size();
    ASSERT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx", "-o", "/dev/sink"}), 0);
    EXPECT_EQ(text_of(host.files.device_bytes("/dev/sink")), kLetter);
    const std::vector<std::string> since(host.files.log().begin() + static_cast<long>(logged), host.files.log().end());
    EXPECT_EQ(since, (std::vector<std::string>{"write /dev/sink"}));
}

TEST(VorlixTextFormat, RefusesEightBitInputUnlessForcedNamingTheFirstOffset)
{
    const Bytes picture{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const struct {
        std::vector<std::string> arguments;
        const char* why;
    } cases[] = {
        {{"encrypt", "--text", "--pen-file", "pen", "pic.png", "-o", "pic.vrt"}, "to a new file"},
        {{"encrypt", "--text", "--pen-file", "pen", "--in-place", "pic.png"}, "in place"},
        {{"decrypt", "--text", "--pen-file", "pen", "pic.png"}, "decrypting loses the bit as well"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line.why);
        FakeHost host;
        host.files.add_file("pic.png", picture);
        host.files.add_file("pen", bytes_of("5\n"));
        EXPECT_EQ(host.run(line.arguments), 1);
        EXPECT_EQ(host.streams.error, "vorlix: pic.png: holds bytes of 128 and above (the first at offset 0), which "
                                      "the text format cannot keep; without --text, or with --force to lose their "
                                      "eighth bit\n");
        EXPECT_EQ(host.files.contents("pic.png"), picture);
        EXPECT_FALSE(host.files.exists("pic.vrt"));

        std::vector<std::string> forced = line.arguments;
        forced.insert(forced.begin() + 2, "--force");
        host.streams = {};
        EXPECT_EQ(host.run(forced), 0) << host.streams.error;
    }
}

TEST(VorlixTextFormat, StandardInputIsCheckedAsItComes)
{
    FakeHost host;
    host.files.add_file("pen", bytes_of("5\n"));
    host.streams.input = "caf\xC3\xA9";
    EXPECT_EQ(host.run({"encrypt", "--text", "--pen-file", "pen", "-", "-o", "cafe.vrt"}), 1);
    EXPECT_NE(host.streams.error.find("(the first at offset 3)"), std::string::npos) << host.streams.error;
    EXPECT_EQ(host.files.names_in("/work"), (std::vector<std::string>{"pen"}));
}

TEST(VorlixResultJudge, AResultThatLooksWrongIsToldOrWithCheckRefused)
{
    const std::string noise = "vorlix: letter.vrx: the result does not look like text or a known file type, as with "
                              "a wrong pen or the other format (a judgement of how the result reads: the file "
                              "carries no checksum of its own)\n";
    const std::string judged_right = "vorlix: letter.vrx: reads right, clearly better than with any pen near those "
                                     "given (a judgement of how the result reads: the file carries no checksum of "
                                     "its own)\n";
    const Bytes picture = testing::png_file(testing::random_bytes<Bytes>(500, 4));
    const Bytes text_format = legacy_text(bytes_of(kLetter), {"5"}, TextMode::encrypt);
    const struct {
        Bytes cipher;
        std::vector<std::string> extra;
        const char* pen;
        int status;
        std::string told;
        const char* why;
    } cases[] = {
        {legacy_binary(bytes_of(kLetter), {"5"}), {}, "5", 0, "", "the right pen"},
        {legacy_binary(bytes_of(kLetter), {"5"}), {"--check"}, "5", 0, judged_right, "with --check, how it was judged"},
        {legacy_binary(bytes_of(kLetter), {"5"}), {"--check", "--quiet"}, "5", 0, "", "--quiet keeps that to itself"},
        {legacy_binary(bytes_of(kLetter), {"5"}), {}, "4321", 0, noise, "a wrong pen is told, and the result kept"},
        {legacy_binary(bytes_of(kLetter), {"5"}), {"--check"}, "4321", 1, noise, "with --check, no file"},
        {legacy_binary(bytes_of(kLetter), {"5"}),
         {"--check"},
         "4",
         1,
         "vorlix: letter.vrx: the result reads better with pen 5, a near twin of the pen given that differs from it in "
         "its top bits only, as with a mistyped pen (a judgement of how the result reads: the file carries no "
         "checksum of its own)\n",
         "a near twin of the right pen is named"},
        {text_format, {"--text"}, "5", 0, "", "the text format with its pen"},
        {text_format, {"--text"}, "4321", 0, noise, "the text format with a wrong pen"},
        {text_format, {}, "5", 0, noise, "the text format read as the binary one"},
        {legacy_binary(picture, {"5"}),
         {"--check"},
         "5",
         0,
         "vorlix: letter.vrx: verified by the file's own checksum (PNG)\n",
         "a file type with a checksum"},
        {legacy_binary(testing::random_bytes<Bytes>(500, 5), {"5"}), {}, "5", 0, noise, "random data is noise too"},
        {legacy_binary(bytes_of("Hi"), {"5"}),
         {"--check"},
         "4321",
         0,
         "vorlix: letter.vrx: too short to tell whether the pens are right\n",
         "too short to tell"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.why);
        FakeHost host;
        host.files.add_file("letter.vrx", run.cipher);
        host.files.add_file("pen", bytes_of(std::string(run.pen) + "\n"));
        std::vector<std::string> arguments{"decrypt", "--pen-file", "pen", "letter.vrx", "-o", "out"};
        arguments.insert(arguments.end(), run.extra.begin(), run.extra.end());
        EXPECT_EQ(host.run(arguments), run.status);
        EXPECT_EQ(host.streams.error, run.told);
        EXPECT_EQ(host.files.exists("out"), run.status == 0);
    }
}

// A whole-file checksum is only known at the end: with --check a new file is not kept, and
// standard output, which cannot be taken back, is told so.
TEST(VorlixResultJudge, AFailedChecksumKeepsNoFileAndSaysWhatWentOut)
{
    Bytes picture = testing::png_file(testing::random_bytes<Bytes>(3000, 6));
    picture[2000] ^= 1;
    FakeHost host;
    host.files.add_file("picture.vrx", legacy_binary(picture, {"5"}));
    host.files.add_file("pen", bytes_of("5\n"));
    EXPECT_EQ(host.run({"decrypt", "--check", "--pen-file", "pen", "picture.vrx", "-o", "out"}), 1);
    EXPECT_FALSE(host.files.exists("out"));
    EXPECT_NE(host.streams.error.find("the result fails the file's own checksum (PNG: the CRC of chunk 2 (IDAT) does "
                                      "not match)"),
              std::string::npos)
        << host.streams.error;
    host.streams = {};
    EXPECT_EQ(host.run({"decrypt", "--check", "--pen-file", "pen", "picture.vrx"}), 1);
    EXPECT_EQ(host.streams.output.size(), picture.size());
    EXPECT_TRUE(host.streams.error.ends_with("It was written out all the same, as it came.\n")) << host.streams.error;
}

TEST(VorlixResultJudge, InPlaceTheRewrittenFileIsJudgedAfterTheRewrite)
{
    FakeHost host;
    host.files.add_file("letter.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.files.add_file("pen", bytes_of("4321\n"));
    EXPECT_EQ(host.run({"decrypt", "--check", "--in-place", "--pen-file", "pen", "letter.vrx"}), 1);
    EXPECT_NE(host.streams.error.find("encrypt --in-place with the same pens gives it back"), std::string::npos);
    EXPECT_EQ(host.files.contents("letter.vrx"), legacy_binary(bytes_of(kLetter), {"5", "4321"}));
}

TEST(VorlixBatch, GoesOnAfterAFailureAndNamesWhatWasDoneAndWhatNot)
{
    const struct {
        std::vector<std::string> arguments;
        std::string failure;
        std::string done;
        const char* why;
    } cases[] = {
        {{"--output-dir", "out", "a.txt", "missing.txt", "c.txt"},
         "vorlix: missing.txt: No such file or directory\n",
         "vorlix: done: ",
         "a missing input"},
        {{"--in-place", "a.txt", "missing.txt", "c.txt"},
         "vorlix: missing.txt: No such file or directory\n",
         "vorlix: done, leave it out of a rerun: ",
         "in place, where a rerun would undo what is done"},
        {{"--output-dir", "out", "a.txt", "b.txt", "c.txt"},
         "vorlix: out/b.txt.vrx: already exists; use --force to replace it\n",
         "vorlix: done: ",
         "an output that exists"},
    };
    for (const auto& batch : cases) {
        SCOPED_TRACE(batch.why);
        FakeHost host;
        host.files.add_directory("/work/out");
        host.files.add_file("a.txt", bytes_of(kLetter));
        host.files.add_file("b.txt", bytes_of(kLetter));
        host.files.add_file("c.txt", bytes_of(kLetter));
        host.files.add_file("out/b.txt.vrx", bytes_of("old"));
        host.files.add_file("pen", bytes_of("5\n"));
        std::vector<std::string> arguments{"encrypt", "--pen-file", "pen"};
        arguments.insert(arguments.end(), batch.arguments.begin(), batch.arguments.end());
        EXPECT_EQ(host.run(arguments), 1);
        const std::string failed =
            batch.arguments.back() == "c.txt" && batch.failure.find("missing") != std::string::npos ? "missing.txt"
                                                                                                    : "b.txt";
        // In place each file is named done as it ends, before the summary.
        const std::string expected =
            batch.arguments.front() == "--in-place"
                ? batch.failure + batch.done + "a.txt\n" + batch.done + "c.txt\n" + "vorlix: not done: " + failed + "\n"
                : batch.failure + batch.done + "a.txt\n" + "vorlix: not done: " + failed + "\n" + batch.done +
                      "c.txt\n";
        EXPECT_EQ(host.streams.error, expected);
        const std::string a = batch.arguments.front() == "--in-place" ? "a.txt" : "out/a.txt.vrx";
        EXPECT_EQ(host.files.contents(a), legacy_binary(bytes_of(kLetter), {"5"}));
    }
}

// A file that --check finds wrong after its rewrite is no "not done" to rerun with other pens:
// that would stack a second key stream on the first.
TEST(VorlixBatch, AFileRewrittenButFoundWrongIsToldApart)
{
    FakeHost host;
    host.files.add_file("a.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.files.add_file("b.vrx", legacy_binary(bytes_of(kLetter), {"4321"}));
    host.files.add_file("pen", bytes_of("5\n"));
    EXPECT_EQ(host.run({"decrypt", "--check", "--in-place", "--pen-file", "pen", "a.vrx", "missing.vrx", "b.vrx"}), 1);
    const std::string& error = host.streams.error;
    EXPECT_TRUE(error.ends_with("vorlix: not done: missing.vrx\nvorlix: rewritten, but looks wrong: b.vrx\n")) << error;
    EXPECT_NE(error.find("vorlix: done, leave it out of a rerun: a.vrx\n"), std::string::npos) << error;
    EXPECT_EQ(host.files.contents("b.vrx"), legacy_binary(bytes_of(kLetter), {"4321", "5"}));
}

TEST(VorlixBatch, AFailedWriteOfOneOutputLeavesTheOthersDone)
{
    FakeHost host;
    host.files.add_directory("/work/out");
    host.files.add_file("a.txt", bytes_of(kLetter));
    host.files.add_file("b.txt", bytes_of(kLetter));
    host.files.add_file("pen", bytes_of("5\n"));
    host.files.fail_write(1, FileError::no_space);
    EXPECT_EQ(host.run({"encrypt", "--pen-file", "pen", "--output-dir", "out", "a.txt", "b.txt"}), 1);
    EXPECT_EQ(host.streams.error, "vorlix: /work/out/a.txt.vrx: cannot write: No space left on device\n"
                                  "vorlix: not done: a.txt\nvorlix: done: b.txt\n");
    EXPECT_EQ(host.files.names_in("out"), (std::vector<std::string>{"b.txt.vrx"}));
}

TEST(VorlixBatch, OneFileNamedTwiceIsRefusedWhole)
{
    FakeHost host;
    host.files.add_directory("/work/a");
    host.files.add_directory("/work/out");
    host.files.add_file("a/x.txt", bytes_of(kLetter));
    host.files.add_file("x.txt", bytes_of(kLetter));
    host.files.add_file("pen", bytes_of("5\n"));
    EXPECT_EQ(host.run({"encrypt", "--pen-file", "pen", "--output-dir", "out", "x.txt", "a/x.txt"}), 1);
    EXPECT_EQ(host.streams.error, "vorlix: out/x.txt.vrx: would be written twice, from two inputs\n");
    EXPECT_TRUE(host.files.names_in("out").empty());
}

TEST(VorlixBeforeThePens, RefusesWhatCannotWorkBeforeAskingForAnyPen)
{
    const struct {
        std::vector<std::string> arguments;
        bool output_terminal;
        const char* why;
    } cases[] = {
        {{"encrypt", "note.txt"}, true, "an encrypted file to a terminal"},
        {{"encrypt", "note.txt", "-o", "-"}, true, "the same, named -"},
        {{"encrypt", "note.txt", "-o", "exists"}, false, "an output that exists"},
        {{"encrypt", "--text", "pic.png", "-o", "pic.vrt"}, false, "8-bit input for the text format"},
        {{"encrypt", "missing.txt", "-o", "x"}, false, "a missing input"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line.why);
        FakeHost host;
        host.streams.output_terminal = line.output_terminal;
        host.files.add_file("note.txt", bytes_of(kLetter));
        host.files.add_file("exists", bytes_of("x"));
        host.files.add_file("pic.png", Bytes{0x89, 'P', 'N', 'G'});
        host.prompt.answers = {"5", "", "5"};
        EXPECT_EQ(host.run(line.arguments), 1);
        EXPECT_TRUE(host.prompt.questions.empty());
    }
}

TEST(VorlixPrompt, CtrlCAtThePromptEndsTheLineAndExitsWith130)
{
    FakeHost host;
    host.files.add_file("letter.vrx", legacy_binary(bytes_of(kLetter), {"5"}));
    host.prompt.answers = {"5"};
    host.prompt.interrupted = true;
    EXPECT_EQ(host.run({"decrypt", "letter.vrx", "-o", "letter.txt"}), 130);
    EXPECT_TRUE(host.prompt.told.ends_with("\n"));
    EXPECT_EQ(host.streams.error, "vorlix: pens: interrupted\n");
    EXPECT_FALSE(host.files.exists("letter.txt"));
}

TEST(VorlixPenDescriptor, ReadsThePensFromAnInheritedDescriptor)
{
    FakeHost host;
    host.files.add_file("letter.vrt", legacy_text(bytes_of(kLetter), {"2.5", "9"}, TextMode::encrypt));
    host.files.add_descriptor(3, "2.5\n9\n");
    ASSERT_EQ(host.run({"decrypt", "--text", "--pen-fd", "3", "letter.vrt"}), 0) << host.streams.error;
    EXPECT_EQ(host.streams.output, kLetter);

    for (const auto& refused : std::vector<std::vector<std::string>>{
             {"decrypt", "--pen-fd", "0", "-"},
             {"decrypt", "--pen-fd", "3", "--pen-file", "p", "letter.vrt"},
             {"decrypt", "--pen-fd", "-1", "letter.vrt"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(refused));
        EXPECT_EQ(host.run(refused), 2);
    }
    EXPECT_NE(host.streams.error.find("--pen-fd: takes the number of an open descriptor, 0 or more, not -1\n"),
              std::string::npos)
        << host.streams.error;
}

} // namespace
} // namespace vrlx
