// decrypt --check on files of this machine that no one here wrote, each encrypted with pen 7:
// the right pen passes and says how it was found right, every near twin of it fails and
// names it, and a file whose one byte was changed fails its own checksum.
#include "tests/e2e/recover_files.h"
#include "tests/e2e/vorlix_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vrlx {
namespace {

using namespace vrlx::testing;

class VorlixCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* path : {"/usr/share/common-licenses/Apache-2.0", "/usr/bin/ls"}) {
            if (!std::filesystem::exists(path))
                GTEST_SKIP() << "needs " << path;
        }
        write_file(m_directory.path() / "pen", "7\n");
    }

    void encrypt(const std::string& plain, const std::string& name)
    {
        write_file(m_directory.path() / "plain", plain);
        const auto result =
            run_vorlix({"encrypt", "--quiet", "--pen-file", "pen", "-o", name, "plain"}, m_directory.path());
        ASSERT_EQ(result.exit_status, 0) << result.error;
    }

    VorlixResult check(const std::string& name, const std::string& pen, const std::vector<std::string>& more = {})
    {
        write_file(m_directory.path() / "given", pen + "\n");
        std::vector<std::string> arguments{"decrypt", "--check", "--pen-file", "given", "-o", "out", "--force"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back(name);
        return run_vorlix(arguments, m_directory.path());
    }

    ScratchDirectory m_directory;
};

TEST_F(VorlixCheck, ThePenPassesAndItsNearTwinsFailNamingIt)
{
    const std::string licence = read_file("/usr/share/common-licenses/Apache-2.0");
    write_file(m_directory.path() / "licence", licence);
    ASSERT_EQ(std::system(("gzip -n -c " + (m_directory.path() / "licence").string() + " > " +
                           (m_directory.path() / "licence.gz").string())
                              .c_str()),
              0);
    const struct {
        std::string name;
        std::string plain;
        const char* right;
        std::vector<std::string> options;
    } files[] = {
        {"licence.vrx", licence, "reads right, clearly better than with any pen near those given", {}},
        {"ls.vrx", read_file("/usr/bin/ls"), "reads right, clearly better than with any pen near those given", {}},
        {"licence.gz.vrx",
         read_file(m_directory.path() / "licence.gz"),
         "verified by the file's own checksum (gzip)",
         {}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        encrypt(file.plain, file.name);
        const auto right = check(file.name, "7");
        EXPECT_EQ(right.exit_status, 0) << right.error;
        EXPECT_NE(right.error.find(file.right), std::string::npos) << right.error;
        EXPECT_EQ(read_file(m_directory.path() / "out"), file.plain);
        // Seeds E000C0 and its twins 4000C0 to F000C0; 4321 is no twin.
        for (const char* near : {"3", "4", "5", "6", "7.5", "7.25"}) {
            SCOPED_TRACE(near);
            std::filesystem::remove(m_directory.path() / "out");
            const auto wrong = check(file.name, near);
            EXPECT_EQ(wrong.exit_status, 1);
            EXPECT_NE(wrong.error.find("reads better with pen 7, a near twin"), std::string::npos) << wrong.error;
            EXPECT_FALSE(std::filesystem::exists(m_directory.path() / "out"));
        }
        const auto far = check(file.name, "4321");
        EXPECT_EQ(far.exit_status, 1);
        EXPECT_NE(far.error.find("does not look like text or a known file type"), std::string::npos) << far.error;
        // Without --check the same is a hint, and the result is kept.
        write_file(m_directory.path() / "given", "5\n");
        const auto hinted =
            run_vorlix({"decrypt", "--pen-file", "given", "-o", "out", "--force", file.name}, m_directory.path());
        EXPECT_EQ(hinted.exit_status, 0);
        EXPECT_NE(hinted.error.find("reads better with pen 7, a near twin"), std::string::npos) << hinted.error;
        EXPECT_TRUE(std::filesystem::exists(m_directory.path() / "out"));
        // recover finds a pen of the very seed, not one of its twins.
        const auto recovered = run_vorlix({"recover", "--quiet", file.name}, m_directory.path());
        EXPECT_EQ(recovered.exit_status, 0) << recovered.output;
        EXPECT_EQ(decrypted_with(m_directory.path(), file.name, found_pens(recovered.output), false), file.plain);
    }
}

TEST_F(VorlixCheck, OneChangedByteFailsTheFilesOwnChecksum)
{
    write_file(m_directory.path() / "licence", read_file("/usr/share/common-licenses/Apache-2.0"));
    ASSERT_EQ(std::system(("gzip -n -c " + (m_directory.path() / "licence").string() + " > " +
                           (m_directory.path() / "licence.gz").string())
                              .c_str()),
              0);
    encrypt(read_file(m_directory.path() / "licence.gz"), "licence.gz.vrx");
    std::string cipher = read_file(m_directory.path() / "licence.gz.vrx");
    cipher[cipher.size() / 2] = static_cast<char>(cipher[cipher.size() / 2] ^ 0x04);
    write_file(m_directory.path() / "changed.vrx", cipher);
    const auto changed = check("changed.vrx", "7");
    EXPECT_EQ(changed.exit_status, 1);
    EXPECT_NE(changed.error.find("the result fails the file's own checksum (gzip: "), std::string::npos)
        << changed.error;
    EXPECT_FALSE(std::filesystem::exists(m_directory.path() / "out"));
    // In place, the whole rewritten file is read again and checked.
    const auto in_place = run_vorlix(
        {"decrypt", "--check", "--quiet", "--pen-file", "pen", "--in-place", "changed.vrx"}, m_directory.path());
    EXPECT_EQ(in_place.exit_status, 1);
    EXPECT_NE(in_place.error.find("fails the file's own checksum"), std::string::npos) << in_place.error;
    EXPECT_NE(in_place.error.find("encrypt --in-place with the same pens gives it back"), std::string::npos);
}

} // namespace
} // namespace vrlx
