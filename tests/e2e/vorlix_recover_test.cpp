// recover on real files: the shipped sample and a small fixed set made here, each encrypted
// by the legacy tool with one pen; the pen that recover prints must decrypt the file.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <regex>

namespace vrlx {
namespace {

using namespace vrlx::testing;

class VorlixRecover : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    // The pen of the first candidate, checked against the report's layout.
    std::string first_pen(const std::vector<std::string>& arguments)
    {
        const auto result = run_vorlix(arguments, m_directory.path());
        EXPECT_EQ(result.exit_status, 0) << result.error;
        std::smatch match;
        const std::regex first(R"(^1\. pen (\S+) )");
        if (!std::regex_search(result.output, match, first)) {
            ADD_FAILURE() << result.output;
            return {};
        }
        EXPECT_TRUE(
            std::regex_search(result.output, std::regex(R"(Searched all 16777216 key streams of .* in [0-9.]+ s)")))
            << result.output;
        return match[1];
    }

    std::string decrypted(const std::string& name, const std::string& pen, bool text)
    {
        std::vector<std::string> arguments{"decrypt", "--pen-file", "-", name};
        if (text)
            arguments.insert(arguments.begin() + 1, "--text");
        return run_vorlix(arguments, m_directory.path(), pen + "\n").output;
    }

    ScratchDirectory m_directory;
};

TEST_F(VorlixRecover, FindsAPenForTheShippedSample)
{
    std::filesystem::copy_file(std::filesystem::path(VRLX_SOURCE_DIR) / "docs" / "SAMPLE.VRX", file("SAMPLE.VRX"));
    const std::string pen = first_pen({"recover", "SAMPLE.VRX"});
    // Another text of the same seed is as good as 1234.5 itself.
    EXPECT_EQ(decrypted("SAMPLE.VRX", pen, false), decrypted("SAMPLE.VRX", "1234.5", false));
    EXPECT_TRUE(decrypted("SAMPLE.VRX", pen, false).starts_with("If you can read this"));
}

TEST_F(VorlixRecover, FindsThePenOfEachFileOfASmallSet)
{
    const std::string english = "The committee met on Tuesday to discuss the budget for next year. After a long "
                                "debate the members agreed to spend more on the library and less on the roads.\n";
    const std::string french = "Le comite s'est reuni mardi pour discuter du budget de l'annee prochaine. Apres un "
                               "long debat, les membres ont decide de depenser davantage pour la bibliotheque.\n";
    // An executable of this machine: the legacy tool itself.
    const std::string executable = read_file(VRLX_BINARY_TOOL).substr(0, 300000);
    const std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" + random_bytes(5000, 9);
    const struct {
        const char* name;
        std::string plain;
        bool text;
        const char* pen;
    } cases[] = {
        {"ENGLISH.TXT", english, false, "0.3"},
        {"FRENCH.TXT", french, true, "-812.25"},
        {"PROGRAM.BIN", executable, false, "&h7FFF"},
        {"DOC.PDF", pdf, false, "65536.5"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        write_file(file(sample.name), sample.plain);
        const std::string tool = sample.text ? VRLX_TEXT_TOOL : VRLX_BINARY_TOOL;
        std::vector<std::string> words{sample.name, sample.pen};
        if (sample.text)
            words.insert(words.begin(), "E");
        ASSERT_EQ(run_tool(tool, words, m_directory.path()).exit_status, 0);
        std::vector<std::string> arguments{"recover", sample.name};
        if (sample.text)
            arguments.insert(arguments.begin() + 1, "--text");
        const std::string pen = first_pen(arguments);
        EXPECT_TRUE(decrypted(sample.name, pen, sample.text) == sample.plain);
    }
}

TEST_F(VorlixRecover, RefusesAnEmptyFileAndSaysItIsForOnePen)
{
    write_file(file("empty"), "");
    const auto result = run_vorlix({"recover", "empty"}, m_directory.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "vorlix: empty: is empty; there is nothing to search with\n");
    EXPECT_NE(run_vorlix({"recover", "--help"}, m_directory.path()).output.find("ONE pen only"), std::string::npos);
}

} // namespace
} // namespace vrlx
