// A whole file read or written in one call, for tests that set up and check real files.
#pragma once

#include <filesystem>
#include <string>

namespace vrlx::testing {

// Both throw when the file cannot be read or written.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

} // namespace vrlx::testing
