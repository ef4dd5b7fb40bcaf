// Runs a built tool as a child process in a chosen directory, with standard input from
// /dev/null and standard output captured, for end-to-end tests.
#pragma once

#include <chrono>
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

// As run_tool, with `signal` sent to the tool once `delay` has passed, unless it has ended.
ToolResult run_tool_signalled(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory, int signal, std::chrono::milliseconds delay);

} // namespace vrlx::testing
