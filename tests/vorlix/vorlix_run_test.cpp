// The whole program over fakes: what reaches the files, the streams and the exit status.
#include "ciphers/text_cipher.h"
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "tests/support/cipher_reference.h"
#include "tests/vorlix/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vrlx {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::FakeHost;
using testing::text_of;

std::vector<float> pens_of(const std::vector<std::string>& words)
{
    std::vector<float> pens;
    for (const auto& word : words)
        pens.push_back(to_single(read_number(word + " ")));
    return pens;
}

// Pass after pass, one key value a byte, as the legacy tools draw them.
Bytes legacy_binary(Bytes bytes, const std::vector<std::string>& pens)
{
    testing::reference_byte_passes(bytes, pens_of(pens));
    return bytes;
}

Bytes legacy_text(Bytes bytes, const std::vector<std::string>& pens, TextMode mode)
{
    testing::reference_text_passes(bytes, pens_of(pens), mode);
    return bytes;
}

Bytes random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

const std::string kLetter = "Dear Martha,\nthank you for your letter of last week. We arrived safely.\n";

TEST(VorlixRun, DecryptsToStandardOutputWithPensFromAFile)
{
    FakeHost host;
    const Bytes plain = random_bytes(3000, 1);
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
    EXPECT_EQ(host.streams.error,
              "vorlix: standard output: is a terminal and the result is not text; use -o FILE or redirect it\n");

    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx"}), 0);
    EXPECT_EQ(host.streams.output, kLetter);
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
    EXPECT_EQ(text_of(host.files.contents("plain/One File.vrx")), "one");
    EXPECT_EQ(text_of(host.files.contents("plain/two.vrx")), "two");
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
    EXPECT_NE(host.streams.output.find("ONE pen only"), std::string::npos);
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
    EXPECT_EQ(host.run({"decrypt", "--pen-file", "pen", "letter.vrx", "-o", "letter.txt"}), 1);
    EXPECT_FALSE(host.files.exists("letter.txt"));
    EXPECT_EQ(host.files.names_in("/work"), (std::vector<std::string>{"letter.vrx", "pen"}));
}

} // namespace
} // namespace vrlx
