/*
 * Makes the inputs of the recover tests and reads back what a run made of them. The file builders
 * give plain contents, write_encrypted puts one on disk and runs a legacy tool over it, found_pens
 * takes the pens out of the report, and decrypted_with hands such pens back to vorlix, so that a
 * test can compare the result with the plain text. The noise comes from fixed seeds, a different
 * one for each builder that uses it.
 */
#include "tests/e2e/recover_files.h"

#include "tests/support/file_contents.h"
#include "tests/support/random_bytes.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace vrlx::testing {

using namespace std::string_literals;

const std::string kRecoverLetter =
    "Dear Anna, thank you for your letter of 12 March. The meeting is on Friday, 3 May 2024, at 10:30 in room "
    "214; please bring the report (about 40 pages) and the figures for 2023. We expect 15 to 20 people, so "
    "there will be coffee, tea and a light lunch. If the train is late, call me on 0171-555-0199. Best wishes, "
    "and see you soon! Tom.\n";

std::string png_file()
{
    // The s suffix keeps the zero bytes: as a plain C string the header would end at the first of
    // them.
    return "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x01\0\0\0\0\xC0\x08\x02\0\0\0"s + random_bytes(4000, 21);
}

std::string gzip_file()
{
    // gzip on a named file: the name flag, a time, the mark of default compression, Unix.
    return "\x1F\x8B\x08\x08\x5E\x1A\x6B\x65\x00\x03"s + "minutes-2024-03.txt" + '\0' + random_bytes(3000, 22);
}

std::string zip_file()
{
    return "PK\x03\x04\x14\0\0\0\x08\0\x4B\x8A\x73\x58"s + random_bytes(3000, 23);
}

std::string pdf_file()
{
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    for (int object = 1; object <= 12; ++object)
        pdf += std::to_string(object) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n";
    return pdf + random_bytes(2000, 24);
}

std::string elf_file()
{
    // At most the first 200000 bytes; substr gives the whole file when it is shorter.
    return read_file(VRLX_BINARY_TOOL).substr(0, 200000);
}

void write_encrypted(const std::filesystem::path& directory, const std::string& name, const std::string& plain,
                     const std::vector<std::string>& pens, bool text)
{
    write_file(directory / name, plain);
    std::vector<std::string> words{name};
    words.insert(words.end(), pens.begin(), pens.end());
    // The text tool takes a mode letter first, as in "E NAME 1.5 2"; the binary tool gets "NAME
    // 1.5 2".
    if (text)
        words.insert(words.begin(), "E");
    ASSERT_EQ(run_tool(text ? VRLX_TEXT_TOOL : VRLX_BINARY_TOOL, words, directory).exit_status, 0);
}

std::vector<std::string> found_pens(const std::string& report)
{
    std::smatch match;
    // The capture ends before the first comma: "Found: pens 1.5 2, ..." gives "1.5 2", which the
    // stream below splits into two pens.
    if (!std::regex_search(report, match, std::regex(R"(^Found: pens? ([^,]+),)")))
        return {};
    std::istringstream words(match[1].str());
    std::vector<std::string> pens;
    for (std::string pen; words >> pen;)
        pens.push_back(pen);
    return pens;
}

std::string decrypted_with(const std::filesystem::path& directory, const std::string& name,
                           const std::vector<std::string>& pens, bool text)
{
    std::vector<std::string> arguments{"decrypt", "--pen-file", "-", name};
    // The option belongs after the subcommand, hence begin() + 1.
    if (text)
        arguments.insert(arguments.begin() + 1, "--text");
    // "--pen-file -" reads standard input, so the pens go there one to a line, in the order given.
    std::string input;
    for (const auto& pen : pens)
        input += pen + "\n";
    return run_vorlix(arguments, directory, input).output;
}

} // namespace vrlx::testing
