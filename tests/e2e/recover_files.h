// Files for the end-to-end tests of recover: plain texts and file starts of the types it
// knows, encrypted on disk by the legacy tools, and the pens a recover run reports.
#pragma once

#include "tests/e2e/vorlix_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vrlx::testing {

// English with digits and punctuation, which the text format shifts by another k.
extern const std::string kRecoverLetter;

// The start of a file of each type that --pens 2 knows, with noise for what its writer
// compresses.
std::string png_file();
std::string gzip_file();
std::string zip_file();
std::string pdf_file();
std::string elf_file(); // the legacy tool's own program

// Writes `plain` to `name` in `directory` and encrypts it there with the legacy tool of the
// format, one pass per pen.
void write_encrypted(const std::filesystem::path& directory, const std::string& name, const std::string& plain,
                     const std::vector<std::string>& pens, bool text);

// The pens of the verdict line "Found: pen P, ..." or "Found: pens P Q, ..."; none when the
// report does not start with one.
std::vector<std::string> found_pens(const std::string& report);

// What `vorlix decrypt` with these pens gives for the file.
std::string decrypted_with(const std::filesystem::path& directory, const std::string& name,
                           const std::vector<std::string>& pens, bool text);

} // namespace vrlx::testing
