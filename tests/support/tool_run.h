// Runs a built tool as a child process in a chosen directory, with standard input from
// /dev/null and standard output captured, for end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vrlx::testing {

enum class RunAs { current_user, unprivileged_user };
enum class Output { captured, closed_pipe, closed_descriptor };

struct ToolResult {
    int exit_status = -1; // -1 when the child did not exit normally
    int signal = 0;
    std::string output;
};

ToolResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, RunAs run_as = RunAs::current_user,
                    Output output = Output::captured);

// A fresh directory whose name keeps to eight characters, so that the tools can name it.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Fixed-seed bytes of every value, so that a failure reproduces.
std::string random_bytes(std::size_t count, unsigned seed);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

} // namespace vrlx::testing
