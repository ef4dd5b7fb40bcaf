// recover --pens 2 on a file of every other type it knows, and on a crib in the binary
// format: a full search each, so they run with the long sweeps. (The text format carries
// none of these types but a PDF's header, and a PDF's punctuation is no prose: see the
// near twins in pair_recovery.cpp.)
#include "tests/e2e/recover_files.h"
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

using namespace vrlx::testing;

TEST(VorlixRecoverSweep, FindsBothPensOfAFileOfEachType)
{
    const struct {
        const char* name;
        std::string plain;
        std::vector<std::string> options;
    } cases[] = {
        {"DATA.GZ", gzip_file(), {}},
        {"ARCHIVE.ZIP", zip_file(), {}},
        {"PAPER.PDF", pdf_file(), {}},
        {"PROGRAM", elf_file(), {}},
        {"LETTER.TXT", kRecoverLetter, {"--crib", "Dear Anna", "--crib-at", "0"}},
    };
    ScratchDirectory directory;
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        write_encrypted(directory.path(), sample.name, sample.plain, {"31.5", "8000.125"}, false);
        std::vector<std::string> arguments{"recover", "--quiet", "--pens", "2"};
        arguments.insert(arguments.end(), sample.options.begin(), sample.options.end());
        arguments.push_back(sample.name);
        const auto result = run_vorlix(arguments, directory.path());
        EXPECT_EQ(result.exit_status, 0) << result.output;
        const auto pens = found_pens(result.output);
        ASSERT_EQ(pens.size(), 2u) << result.output;
        const std::string plain = decrypted_with(directory.path(), sample.name, pens, false);
        EXPECT_TRUE(plain == sample.plain) << result.output;
    }
}

TEST(VorlixRecoverSweep, SaysWhyTwoPensWereNotFound)
{
    const struct {
        const char* name;
        std::string plain;
        std::vector<std::string> pens;
        const char* verdict;
    } cases[] = {
        {"ONE.PNG",
         png_file(),
         {"1234.5"},
         "pairs fit what the file should hold equally well, listed below, and no better than chance: one pen (try "
         "without --pens), another file type, a crib at another place, or more than two pens.\n"},
        {"PLAIN.PNG", png_file(), {}, "Not found: the file looks unencrypted.\n"},
    };
    ScratchDirectory directory;
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        if (sample.pens.empty())
            write_file(directory.path() / sample.name, sample.plain);
        else
            write_encrypted(directory.path(), sample.name, sample.plain, sample.pens, false);
        const auto result = run_vorlix({"recover", "--quiet", "--pens", "2", sample.name}, directory.path());
        EXPECT_EQ(result.exit_status, 3) << result.output;
        // Tied pairs are counted first: what follows the count.
        EXPECT_TRUE(result.output.starts_with("Not found: ")) << result.output;
        EXPECT_NE(result.output.find(sample.verdict), std::string::npos) << result.output;
    }
}

} // namespace
} // namespace vrlx
