// fork and exec, so that the child's directory, user and standard streams can be set up
// before the tool starts.
#include "tests/support/tool_run.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrlx::testing {

namespace {

[[noreturn]] void fail_in_child(const char* what)
{
    const std::string message = std::string("tool_run child: ") + what + "\n";
    [[maybe_unused]] auto written = ::write(2, message.data(), message.size());
    _exit(127);
}

} // namespace

ToolResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, RunAs run_as, Output output)
{
    std::vector<std::string> command;
    if (run_as == RunAs::unprivileged_user)
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    if (output != Output::captured)
        ::close(pipe_ends[0]);

    const pid_t child = ::fork();
    if (child < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        if (::chdir(directory.c_str()) != 0)
            fail_in_child("chdir");
        const int null_input = ::open("/dev/null", O_RDONLY);
        if (null_input < 0 || ::dup2(null_input, 0) < 0 || ::dup2(pipe_ends[1], 1) < 0)
            fail_in_child("redirect");
        if (output == Output::captured)
            ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        if (output == Output::closed_descriptor)
            ::close(1);
        ::execv(argv[0], argv.data());
        fail_in_child("exec");
    }
    ::close(pipe_ends[1]);

    ToolResult result;
    if (output == Output::captured) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
            if (got > 0)
                result.output.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        ::close(pipe_ends[0]);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace vrlx::testing
