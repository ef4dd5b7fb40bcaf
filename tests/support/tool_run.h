// Runs a built tool as a child process in a chosen directory, with standard input from
// /dev/null and standard output captured, for end-to-end tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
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

// As run_tool, with `signal` sent to the tool as soon as `ready` holds (polled every
// millisecond), unless it has ended first.
ToolResult run_tool_signalled_when(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory, int signal, std::function<bool()> ready);

enum class ErrorStream { captured, into_output };

// Runs the tool with standard output appended to `output_file`, as the shell's ">> file"
// does, and standard error captured in `output` or sent into the file as well ("2>&1").
ToolResult run_tool_appending_to(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& directory, const std::filesystem::path& output_file,
                                 ErrorStream error_stream);

// A tool caught in the middle of its run: its standard output is a pipe of one page that is
// read only when asked, so the run waits at its first write beyond that page.
class RunningTool {
public:
    RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& directory);
    ~RunningTool(); // finishes the run
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    // Until the first byte of output has come: the run has started printing.
    void wait_for_output();
    // What the process list shows: each argument followed by a byte 0.
    std::string command_line() const;
    // Reads the rest of the output and waits for the end.
    ToolResult finish();

private:
    int m_pid = -1;
    int m_output = -1;
    std::string m_first_bytes;
};

} // namespace vrlx::testing
