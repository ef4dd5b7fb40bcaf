// vorlix against the built legacy tools, byte for byte: what one encrypts the other decrypts,
// with one to ten pens written in every form the legacy reader knows.
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <random>

namespace vrlx {
namespace {

using namespace vrlx::testing;

// Pen words that VRLX accepts (all above zero) in the reader's many forms; vorlix refuses
// only words with something after the number, which these are not.
const std::vector<std::string> kBinaryPens{"1234.5",           "&h1F", "7e3",    "0.001",     "42%",
                                           "3.14159265358979", "&O17", "2.5d-3", "123456789", "5#"};
// VRLXT takes magnitudes and replaces 0 and 1: negative and zero too.
const std::vector<std::string> kTextPens{"-5", "1234.5", "0", "&hFFFF", "-1", "1e-3", "-2.75", "&h10", "99999", "1"};

std::string pen_file_text(const std::vector<std::string>& pens)
{
    std::string text;
    for (const auto& pen : pens)
        text += pen + "\n";
    return text;
}

std::string seven_bit(std::string text)
{
    for (auto& byte : text)
        byte = static_cast<char>(byte & 0x7F);
    return text;
}

std::vector<std::string> with_pens(std::vector<std::string> words, const std::vector<std::string>& pens)
{
    words.insert(words.end(), pens.begin(), pens.end());
    return words;
}

class VorlixRoundTrip : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) const { return m_directory / name; }

    ScratchDirectory m_directory;
};

TEST_F(VorlixRoundTrip, BinaryFilesOfTheLegacyToolBothWays)
{
    for (std::size_t count = 1; count <= kBinaryPens.size(); ++count) {
        SCOPED_TRACE(count);
        const std::vector<std::string> pens(kBinaryPens.begin(), kBinaryPens.begin() + static_cast<long>(count));
        const std::string plain = random_bytes(1500 + 97 * count, static_cast<unsigned>(count));
        write_file(file("DATA.BIN"), plain);
        write_file(file("pens"), pen_file_text(pens));

        ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, with_pens({"DATA.BIN"}, pens), m_directory.path()).exit_status, 0);
        const auto decrypted = run_vorlix({"decrypt", "--pen-file", "pens", "DATA.BIN"}, m_directory.path());
        ASSERT_EQ(decrypted.exit_status, 0) << decrypted.error;
        EXPECT_TRUE(decrypted.output == plain);

        write_file(file("plain data.bin"), plain);
        ASSERT_EQ(run_vorlix({"encrypt", "--pen-file", "pens", "plain data.bin", "-o", "OUT.BIN"}, m_directory.path())
                      .exit_status,
                  0);
        ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, with_pens({"OUT.BIN"}, pens), m_directory.path()).exit_status, 0);
        EXPECT_TRUE(read_file(file("OUT.BIN")) == plain);
        std::filesystem::remove(file("OUT.BIN"));
    }
}

TEST_F(VorlixRoundTrip, TextFilesOfTheLegacyToolBothWays)
{
    for (std::size_t count = 1; count <= kTextPens.size(); ++count) {
        SCOPED_TRACE(count);
        const std::vector<std::string> pens(kTextPens.begin(), kTextPens.begin() + static_cast<long>(count));
        const std::string plain = random_bytes(1200 + 61 * count, static_cast<unsigned>(100 + count));
        write_file(file("pens"), pen_file_text(pens));

        write_file(file("TEXT.TXT"), plain);
        ASSERT_EQ(run_tool(VRLX_TEXT_TOOL, with_pens({"E", "TEXT.TXT"}, pens), m_directory.path()).exit_status, 0);
        const std::string legacy_cipher = read_file(file("TEXT.TXT"));
        const auto decrypted = run_vorlix({"decrypt", "--text", "--pen-file", "pens", "TEXT.TXT"}, m_directory.path());
        ASSERT_EQ(decrypted.exit_status, 0) << decrypted.error;
        EXPECT_TRUE(decrypted.output == seven_bit(plain));

        write_file(file("Plain Text.txt"), plain);
        const auto encrypted =
            run_vorlix({"encrypt", "--text", "--force", "--pen-file", "pens", "Plain Text.txt", "-o", "OUT.TXT"},
                       m_directory.path());
        ASSERT_EQ(encrypted.exit_status, 0) << encrypted.error;
        EXPECT_TRUE(read_file(file("OUT.TXT")) == legacy_cipher);
        ASSERT_EQ(run_tool(VRLX_TEXT_TOOL, with_pens({"D", "OUT.TXT"}, pens), m_directory.path()).exit_status, 0);
        EXPECT_TRUE(read_file(file("OUT.TXT")) == seven_bit(plain));
        std::filesystem::remove(file("OUT.TXT"));
    }
}

TEST_F(VorlixRoundTrip, InPlaceRewritesAsTheLegacyToolsDo)
{
    const std::vector<std::string> pens{"77", "&h100", "0.5"};
    const std::string plain = random_bytes(5000, 7);
    write_file(file("pens"), pen_file_text(pens));
    write_file(file("LEGACY.BIN"), plain);
    write_file(file("a long Mixed-Case name.bin"), plain);
    ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, with_pens({"LEGACY.BIN"}, pens), m_directory.path()).exit_status, 0);
    const auto binary =
        run_vorlix({"encrypt", "--in-place", "--pen-file", "pens", "a long Mixed-Case name.bin"}, m_directory.path());
    ASSERT_EQ(binary.exit_status, 0) << binary.error;
    EXPECT_TRUE(read_file(file("a long Mixed-Case name.bin")) == read_file(file("LEGACY.BIN")));

    write_file(file("LEGACY.TXT"), plain);
    write_file(file("notes.text"), plain);
    ASSERT_EQ(run_tool(VRLX_TEXT_TOOL, with_pens({"E", "LEGACY.TXT"}, pens), m_directory.path()).exit_status, 0);
    ASSERT_EQ(run_vorlix({"encrypt", "--text", "--force", "--in-place", "--pen-file", "-", "notes.text"},
                         m_directory.path(), pen_file_text(pens))
                  .exit_status,
              0);
    EXPECT_TRUE(read_file(file("notes.text")) == read_file(file("LEGACY.TXT")));
    ASSERT_EQ(run_vorlix({"decrypt", "--text", "--in-place", "--pen-file", "pens", "notes.text"}, m_directory.path())
                  .exit_status,
              0);
    EXPECT_TRUE(read_file(file("notes.text")) == seven_bit(plain));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_directory.path()), {}), 5);
}

TEST_F(VorlixRoundTrip, ReadsStandardInputAndWritesStandardOutput)
{
    const std::string plain = random_bytes(3 << 20, 8);
    write_file(file("pen"), "5\n");
    const auto encrypted = run_vorlix({"encrypt", "--pen-file", "pen", "-"}, m_directory.path(), plain);
    ASSERT_EQ(encrypted.exit_status, 0) << encrypted.error;
    write_file(file("CIPHER.BIN"), encrypted.output);
    ASSERT_EQ(run_tool(VRLX_BINARY_TOOL, {"CIPHER.BIN", "5"}, m_directory.path()).exit_status, 0);
    EXPECT_TRUE(read_file(file("CIPHER.BIN")) == plain);
}

} // namespace
} // namespace vrlx
