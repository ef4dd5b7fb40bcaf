// fork and exec, so that the child's directory, user and standard streams can be set up
// before the tool starts.
#include "tests/support/tool_run.h"

#include "tests/support/file_contents.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrlx::testing {

namespace {

// The argument vector exec takes, pointing into `command`, which must outlive it.
std::vector<char*> argv_of(std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (auto& word : command)
        argv.push_back(word.data());
    // exec finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// Ends a child that could not become the tool. _exit, unlike a return or exception, keeps the
// forked copy from carrying on with the test program, and it skips exit handlers and stream
// buffers inherited from the parent. The parent sees exit status 127.
[[noreturn]] void fail_in_child(const char* what)
{
    const std::string message = std::string("tool_run child: ") + what + "\n";
    [[maybe_unused]] auto written = ::write(2, message.data(), message.size());
    _exit(127);
}

struct Signalling {
    int signal;
    std::chrono::milliseconds delay;
    // When set, the delay is a polling interval and the signal waits until this holds.
    std::function<bool()> ready;
};

// Sends the signal once the delay has passed, unless told first that the child has ended.
// The child is not reaped until this is gone, so the signal can only reach it or its zombie.
class DelayedSignal {
public:
    // Without ready the loop runs once: a delay of 50 ms means one wait, then the signal. With
    // ready it checks after each interval. The mutex is held while ready runs and while the signal
    // is sent, so the destructor waits for either to finish.
    DelayedSignal(pid_t child, Signalling signalling)
        : m_thread([this, child, signalling = std::move(signalling)] {
            std::unique_lock lock(m_mutex);
            do {
                // The wait returns the flag's value: true means the child has ended and no signal
                // is due, false that the full delay has passed.
                if (m_ended.wait_for(lock, signalling.delay, [this] { return m_child_ended; }))
                    return;
            } while (signalling.ready && !signalling.ready());
            ::kill(child, signalling.signal);
        })
    {
    }
    // Setting the flag under the mutex means the thread cannot miss it between testing it and
    // going to sleep. After the join no signal can be sent any more, so the caller is free to reap
    // the child.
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
    // Declared last, so the mutex, condition and flag exist before the thread starts using them.
    std::thread m_thread;
};

struct Child {
    pid_t pid = -1;
    int output = -1; // the read end of the child's standard output, when captured
};

// Forks and, in the child, sets directory, input and output before exec. The caller gets the pid
// to reap and, for captured output, a descriptor to close.
Child start_child(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, RunAs run_as, Output output)
{
    std::vector<std::string> command;
    // setpriv changes the ids and then execs what follows the "--", so the pid returned is still
    // the tool's.
    if (run_as == RunAs::unprivileged_user)
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argv_of(command);

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    // With the read end closed before the fork, neither process holds one, and a write to the pipe
    // fails as after a reader that has gone.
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
        // If the child kept the read end, the tool would count as a reader of its own output.
        if (output == Output::captured)
            ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        // Here descriptor 1 is missing altogether, while closed_pipe leaves it open on a pipe
        // without a reader.
        if (output == Output::closed_descriptor)
            ::close(1);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails, since on success it does not return.
        fail_in_child("exec");
    }
    ::close(pipe_ends[1]);
    // The parent's write end is closed by now; otherwise read_all would never see the end of the
    // output.
    return {child, output == Output::captured ? pipe_ends[0] : -1};
}

// Appends until every write end is closed, which can be later than the child's own exit if a
// process it started still holds the pipe. An interrupted read is tried again; another error ends
// the loop with what has come so far.
void read_all(int output, std::string& into)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
}

// Reaps the child, after which its pid may be reused. An exit with 3 gives exit_status 3 and
// signal 0; death by SIGTERM leaves exit_status at -1 and sets signal to 15.
void wait_for(pid_t child, ToolResult& result)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

} // namespace

ToolResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, RunAs run_as, Output output)
{
    const Child child = start_child(program, arguments, directory, run_as, output);
    ToolResult result;
    if (child.output >= 0) {
        // The output is drained before the wait: a tool with more to write than the pipe holds
        // would otherwise block, and waitpid with it.
        read_all(child.output, result.output);
        ::close(child.output);
    }
    wait_for(child.pid, result);
    return result;
}

namespace {

ToolResult run_signalled(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, Signalling signalling)
{
    const Child child = start_child(program, arguments, directory, RunAs::current_user, Output::captured);
    ToolResult result;
    {
        // The block ends this object before wait_for reaps the child, so the pid still belongs to
        // the child whenever a signal is sent. The end of the output is what calls the signal off.
        const DelayedSignal delayed(child.pid, std::move(signalling));
        read_all(child.output, result.output);
        ::close(child.output);
    }
    wait_for(child.pid, result);
    return result;
}

} // namespace

ToolResult run_tool_signalled(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory, int signal, std::chrono::milliseconds delay)
{
    return run_signalled(program, arguments, directory, Signalling{.signal = signal, .delay = delay, .ready = {}});
}

// ready is called from the signalling thread while the caller is reading output, so whatever it
// touches must allow that.
ToolResult run_tool_signalled_when(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory, int signal, std::function<bool()> ready)
{
    return run_signalled(
        program, arguments, directory,
        Signalling{.signal = signal, .delay = std::chrono::milliseconds(1), .ready = std::move(ready)});
}

// Standard output goes straight to the file, so the pipe carries at most standard error. With
// into_output nothing is written to the pipe and the result's output stays empty.
ToolResult run_tool_appending_to(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& directory, const std::filesystem::path& output_file,
                                 ErrorStream error_stream)
{
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argv_of(command);

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        if (::chdir(directory.c_str()) != 0)
            fail_in_child("chdir");
        const int null_input = ::open("/dev/null", O_RDONLY);
        // Opened after the chdir, so a relative path counts from the tool's directory. Without
        // O_CREAT the file must already exist; if not, the child ends with 127.
        const int output = ::open(output_file.c_str(), O_WRONLY | O_APPEND);
        if (null_input < 0 || output < 0 || ::dup2(null_input, 0) < 0 || ::dup2(output, 1) < 0)
            fail_in_child("redirect");
        // Sharing the one open file through dup2 lets both streams append to it in the order of
        // their writes.
        if (::dup2(error_stream == ErrorStream::captured ? pipe_ends[1] : output, 2) < 0)
            fail_in_child("redirect");
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::execv(argv[0], argv.data());
        fail_in_child("exec");
    }
    ::close(pipe_ends[1]);
    ToolResult result;
    read_all(pipe_ends[0], result.output);
    ::close(pipe_ends[0]);
    wait_for(child, result);
    return result;
}

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory)
{
    const Child child = start_child(program, arguments, directory, RunAs::current_user, Output::captured);
    m_pid = child.pid;
    m_output = child.output;
    // The smallest pipe there is, so that the run waits at its first write beyond a page.
    ::fcntl(m_output, F_SETPIPE_SZ, 4096);
}

// finish sets m_pid to -1, so a run already finished is not read or reaped twice.
RunningTool::~RunningTool()
{
    if (m_pid > 0)
        finish();
}

// Takes a single byte, which leaves the rest in the pipe, and keeps it for finish to put back in
// front. If the output ends first, it returns with nothing stored.
void RunningTool::wait_for_output()
{
    char byte = 0;
    ssize_t got = 0;
    while ((got = ::read(m_output, &byte, 1)) < 0 && errno == EINTR) {}
    if (got == 1)
        m_first_bytes.push_back(byte);
}

// Only valid before finish, which reaps the process and forgets its pid.
std::string RunningTool::command_line() const
{
    return read_file("/proc/" + std::to_string(m_pid) + "/cmdline");
}

ToolResult RunningTool::finish()
{
    ToolResult result;
    result.output = m_first_bytes;
    // Reading on frees a tool blocked on the full pipe, so it can run to its end before the wait.
    read_all(m_output, result.output);
    ::close(m_output);
    wait_for(m_pid, result);
    m_pid = -1;
    return result;
}

} // namespace vrlx::testing
