// recover on real files: the shipped sample and a small fixed set made here, each encrypted
// by the legacy tool; the pens that recover prints must decrypt the file, and its verdict
// and exit status must say whether it found them.
#include "tests/e2e/recover_files.h"
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace vrlx {
namespace {

using namespace vrlx::testing;

class VorlixRecover : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    // The pens of a run that must find them, checked against the report's layout.
    std::vector<std::string> found(const std::vector<std::string>& arguments)
    {
        const auto result = run_vorlix(arguments, m_directory.path());
        EXPECT_EQ(result.exit_status, 0) << result.output << result.error;
        EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(\n1\. pens? )"))) << result.output;
        EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(\nSearched all .* of .* on [0-9]+ threads\.\n)")))
            << result.output;
        return found_pens(result.output);
    }

    std::string decrypted(const std::string& name, const std::vector<std::string>& pens, bool text)
    {
        return decrypted_with(m_directory.path(), name, pens, text);
    }

    ScratchDirectory m_directory;
};

TEST_F(VorlixRecover, FindsAPenForTheShippedSample)
{
    std::filesystem::copy_file(std::filesystem::path(VRLX_SOURCE_DIR) / "docs" / "SAMPLE.VRX", file("SAMPLE.VRX"));
    const auto pens = found({"recover", "SAMPLE.VRX"});
    ASSERT_EQ(pens.size(), 1u);
    // Another text of the same seed is as good as 1234.5 itself.
    EXPECT_EQ(decrypted("SAMPLE.VRX", pens, false), decrypted("SAMPLE.VRX", {"1234.5"}, false));
    EXPECT_TRUE(decrypted("SAMPLE.VRX", pens, false).starts_with("If you can read this"));
}

TEST_F(VorlixRecover, FindsThePenOfEachFileOfASmallSet)
{
    const std::string english = "The committee met on Tuesday to discuss the budget for next year. After a long "
                                "debate the members agreed to spend more on the library and less on the roads.\n";
    const std::string french = "Le comite s'est reuni mardi pour discuter du budget de l'annee prochaine. Apres un "
                               "long debat, les membres ont decide de depenser davantage pour la bibliotheque.\n";
    const struct {
        const char* name;
        std::string plain;
        bool text;
        const char* pen;
    } cases[] = {
        {"ENGLISH.TXT", english, false, "0.3"},
        {"FRENCH.TXT", french, true, "-812.25"},
        {"PROGRAM.BIN", elf_file(), false, "&h7FFF"},
        {"DOC.PDF", pdf_file(), false, "65536.5"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        write_encrypted(m_directory.path(), sample.name, sample.plain, {sample.pen}, sample.text);
        std::vector<std::string> arguments{"recover", sample.name};
        if (sample.text)
            arguments.insert(arguments.begin() + 1, "--text");
        EXPECT_TRUE(decrypted(sample.name, found(arguments), sample.text) == sample.plain);
    }
}

TEST_F(VorlixRecover, SaysWhetherItFoundThePenAndWhyNot)
{
    const std::string english = read_file(std::filesystem::path(VRLX_SOURCE_DIR) / "README.md").substr(0, 3000);
    const struct {
        const char* name;
        std::string plain;
        std::vector<std::string> pens; // by the legacy tool; none: left as it is
        bool text_tool;
        std::vector<std::string> options;
        int exit_status;
        const char* verdict;
    } cases[] = {
        {"FOUND.TXT", english, {"1234.5"}, false, {}, 0, "Found: pen "},
        {"PLAIN.TXT", english, {}, false, {}, 3, "Not found: the file looks unencrypted."},
        {"PLAIN2.TXT", english, {}, false, {"--text"}, 3, "Not found: the file looks unencrypted."},
        {"NOISE.BIN",
         random_bytes(5000, 31),
         {},
         false,
         {},
         3,
         "Not found: perhaps it was encrypted with more than one pen: try --pens 2."},
        {"TWO.TXT",
         english,
         {"1234.5", "777.25"},
         false,
         {},
         3,
         "Not found: perhaps it was encrypted with more than one pen: try --pens 2."},
        {"SHORT.TXT", "abc", {"1234.5"}, false, {}, 3, "Not found: the file is too short to tell."},
        {"OTHER.TXT",
         english,
         {"1234.5"},
         true,
         {},
         3,
         "Not found: the file has only 7-bit codes, as the text format writes: try --text."},
        {"OTHER.BIN",
         english,
         {"1234.5"},
         false,
         {"--text"},
         3,
         "Not found: the file has bytes that the text format never writes: try without --text."},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        if (sample.pens.empty())
            write_file(file(sample.name), sample.plain);
        else
            write_encrypted(m_directory.path(), sample.name, sample.plain, sample.pens, sample.text_tool);
        std::vector<std::string> arguments{"recover", "--quiet"};
        arguments.insert(arguments.end(), sample.options.begin(), sample.options.end());
        arguments.push_back(sample.name);
        const auto result = run_vorlix(arguments, m_directory.path());
        EXPECT_EQ(result.exit_status, sample.exit_status) << result.output;
        EXPECT_TRUE(result.output.starts_with(sample.verdict)) << result.output;
        EXPECT_EQ(result.error, "");
    }
}

TEST_F(VorlixRecover, FindsBothPensOfAPictureAndOfALetterWithACrib)
{
    const struct {
        const char* name;
        std::string plain;
        bool text;
        std::vector<std::string> options;
    } cases[] = {
        {"PICTURE.PNG", png_file(), false, {}},
        {"LETTER.TXT", kRecoverLetter, true, {"--text", "--crib", "thank you for", "--crib-at", "11"}},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        write_encrypted(m_directory.path(), sample.name, sample.plain, {"1234.5", "777.25"}, sample.text);
        std::vector<std::string> arguments{"recover", "--pens", "2"};
        arguments.insert(arguments.end(), sample.options.begin(), sample.options.end());
        arguments.push_back(sample.name);
        const auto pens = found(arguments);
        ASSERT_EQ(pens.size(), 2u);
        EXPECT_TRUE(decrypted(sample.name, pens, sample.text) == sample.plain);
    }
}

// A gzip without a stored name says little in its first bytes; its own checksum says all.
// A PDF of two pens reads as one. Each found, and the pens decrypt it.
TEST_F(VorlixRecover, FindsFilesWhoseHeadersSayLittle)
{
    std::filesystem::copy_file("/usr/share/common-licenses/GPL-3", file("gpl.txt"));
    ASSERT_EQ(std::system(("gzip -n -9 " + file("gpl.txt").string()).c_str()), 0);
    const std::string gzip = read_file(file("gpl.txt.gz"));
    const std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages "
                            "/Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
                            "612 792] /Contents 4 0 R >>\nendobj\n" +
                            kRecoverLetter;
    const struct {
        const char* name;
        std::string plain;
        std::vector<std::string> pens;
        const char* verdict;
    } cases[] = {
        {"ONE.GZ", gzip, {"1234.5"}, "verified by the file's own checksum (gzip)."},
        {"TWO.GZ", gzip, {"1234.5", "777.25"}, "verified by the file's own checksum (gzip)."},
        {"CUT.GZ", gzip.substr(0, 3000), {"1234.5"}, "the file's own checksum could not be checked"},
        {"TWO.PDF", pdf, {"1234.5", "777.25"}, "a judgement of how the result reads"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        write_encrypted(m_directory.path(), sample.name, sample.plain, sample.pens, false);
        const auto result = run_vorlix(
            {"recover", "--quiet", "--pens", std::to_string(sample.pens.size()), sample.name}, m_directory.path());
        EXPECT_EQ(result.exit_status, 0) << result.output;
        EXPECT_NE(result.output.substr(0, result.output.find('\n')).find(sample.verdict), std::string::npos)
            << result.output;
        EXPECT_TRUE(decrypted(sample.name, found_pens(result.output), false) == sample.plain);
    }
}

// Three pens leave a one-pen search a candidate that fits the file's low bits: no find, and
// the same report every run, whatever the threads did.
TEST_F(VorlixRecover, NeverFindsThreePensAndSaysTheSameEveryRun)
{
    write_encrypted(m_directory.path(), "X.BIN", read_file("/usr/bin/ls"), {"11.5", "2222.25", "3333.75"}, false);
    const auto first = run_vorlix({"recover", "--quiet", "X.BIN"}, m_directory.path());
    EXPECT_EQ(first.exit_status, 3);
    EXPECT_TRUE(first.output.starts_with(
        "Not found: more than one pen, or pens whose seeds share their low bits (try --pens 2), or a file that does "
        "not tell the top bit of its bytes.\n"))
        << first.output;
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(run_vorlix({"recover", "--quiet", "X.BIN"}, m_directory.path()).output, first.output);
    const auto pairs = run_vorlix({"recover", "--quiet", "--pens", "2", "X.BIN"}, m_directory.path());
    EXPECT_EQ(pairs.exit_status, 3);
    EXPECT_TRUE(pairs.output.starts_with("Not found: ")) << pairs.output;
}

TEST_F(VorlixRecover, RefusesWhatTwoPensCannotBeFoundFrom)
{
    write_encrypted(m_directory.path(), "NOTES.TXT", kRecoverLetter, {"3", "4"}, false);
    write_encrypted(m_directory.path(), "NOTES.VRT", kRecoverLetter, {"3", "4"}, true);
    write_encrypted(m_directory.path(), "SHORT.PNG", png_file().substr(0, 5), {"3", "4"}, false);
    const struct {
        std::vector<std::string> arguments;
        int exit_status;
        const char* error;
    } cases[] = {
        {{"recover", "--pens", "2", "NOTES.TXT", "--crib", "Dear", "--crib-at", "0"},
         1,
         "vorlix: NOTES.TXT: the crib gives too few known bytes at its place to search for two pens (it needs 6 "
         "that the pens shift)\n"},
        // The text format never shifts blanks and line ends: six bytes, but five shifted.
        {{"recover", "--text", "--pens", "2", "NOTES.VRT", "--crib", "Dear A", "--crib-at", "0"},
         1,
         "vorlix: NOTES.VRT: the crib gives too few known bytes at its place to search for two pens (it needs 6 "
         "that the pens shift)\n"},
        // Capitals where the file holds small letters.
        {{"recover", "--text", "--pens", "2", "NOTES.VRT", "--crib", "DEAR ANNA", "--crib-at", "0"},
         1,
         "vorlix: NOTES.VRT: the crib cannot be at its place: the file's first 64 KiB end before it, or the text "
         "format holds characters of other classes there\n"},
        // What the search lacks is on the command line: a usage failure.
        {{"recover", "--pens", "2", "SHORT.PNG"},
         2,
         "vorlix: SHORT.PNG: gives too few known bytes to search for two pens: it is no PNG, gzip, ZIP, PDF or ELF "
         "file the format can carry; give --crib TEXT --crib-at OFFSET\nRun 'vorlix --help' for usage.\n"},
        {{"recover", "--text", "--pens", "2", "NOTES.VRT"},
         2,
         "vorlix: NOTES.VRT: gives too few known bytes to search for two pens: it is no PNG, gzip, ZIP, PDF or ELF "
         "file the format can carry; give --crib TEXT --crib-at OFFSET\nRun 'vorlix --help' for usage.\n"},
        {{"recover", "--pens", "3", "NOTES.TXT"},
         2,
         "vorlix: recover: three or more pens are out of reach: their key streams number 2^72 and more, beyond any "
         "search\nRun 'vorlix --help' for usage.\n"},
        {{"recover", "--pens", "2", "--crib", "Dear Anna", "NOTES.TXT"},
         2,
         "vorlix: recover: with --pens 2 a crib needs its place: --crib-at OFFSET\nRun 'vorlix --help' for usage.\n"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(::testing::PrintToString(sample.arguments));
        const auto result = run_vorlix(sample.arguments, m_directory.path());
        EXPECT_EQ(result.exit_status, sample.exit_status);
        EXPECT_EQ(result.error, sample.error);
        EXPECT_EQ(result.output, "");
    }
}

TEST_F(VorlixRecover, RefusesAnEmptyFileAndSaysWhatItCanFind)
{
    write_file(file("empty"), "");
    const auto result = run_vorlix({"recover", "empty"}, m_directory.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "vorlix: empty: is empty; there is nothing to search with\n");
    const std::string help = run_vorlix({"recover", "--help"}, m_directory.path()).output;
    EXPECT_NE(help.find("three or more\npens are out of reach"), std::string::npos) << help;
    EXPECT_NE(help.find("0 found, 3 not found"), std::string::npos) << help;
}

} // namespace
} // namespace vrlx
