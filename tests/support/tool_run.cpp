// fork and exec, so that the child's directory, user and standard streams can be set up
// before the tool starts.
#include "tests/support/tool_run.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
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

struct Signalling {
    int signal;
    std::chrono::milliseconds delay;
};

// Sends the signal once the delay has passed, unless told first that the child has ended.
// The child is not reaped until this is gone, so the signal can only reach it or its zombie.
class DelayedSignal {
public:
    DelayedSignal(pid_t child, Signalling signalling)
        : m_thread([this, child, signalling] {
            std::unique_lock lock(m_mutex);
            if (!m_ended.wait_for(lock, signalling.delay, [this] { return m_child_ended; }))
                ::kill(child, signalling.signal);
        })
    {
    }
    ~DelayedSignal()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_child_ended = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }
    DelayedSignal(const DelayedSignal&) = delete;
    DelayedSignal& operator=(const DelayedSignal&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_child_ended = false;
    std::thread m_thread;
};

ToolResult run(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& directory, RunAs run_as, Output output,
               std::optional<Signalling> signalling)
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
    std::optional<DelayedSignal> delayed;
    if (signalling)
        delayed.emplace(child, *signalling);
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
    delayed.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace

ToolResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, RunAs run_as, Output output)
{
    return run(program, arguments, directory, run_as, output, std::nullopt);
}

ToolResult run_tool_signalled(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory, int signal, std::chrono::milliseconds delay)
{
    return run(program, arguments, directory, RunAs::current_user, Output::captured,
               Signalling{.signal = signal, .delay = delay});
}

} // namespace vrlx::testing
