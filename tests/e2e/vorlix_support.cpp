// Children are started with fork and exec, their output read with poll, so that neither a
// full pipe nor a silent child can hang a test.
#include "tests/e2e/vorlix_support.h"

#include "tests/support/file_contents.h"
#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrlx::testing {

namespace {

int exit_status_of(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory, VorlixLimits limits)
{
    if (::chdir(directory.c_str()) != 0)
        ::_exit(127);
    if (limits.file_size) {
        const rlimit limit{*limits.file_size, *limits.file_size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

void drain(int handle, std::string& into)
{
    std::array<char, 65536> buffer{};
    const ssize_t count = ::read(handle, buffer.data(), buffer.size());
    if (count > 0)
        into.append(buffer.data(), static_cast<std::size_t>(count));
}

} // namespace

const std::string& vorlix_binary()
{
    static const std::string path = VRLX_VORLIX;
    return path;
}

VorlixResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const std::string& input, VorlixLimits limits)
{
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        exec_child(program, arguments, directory, limits);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child must never see a signal of ours for a closed pipe.
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);

    VorlixResult result;
    std::size_t written = 0;
    int input_handle = in[1];
    if (input.empty()) {
        ::close(input_handle);
        input_handle = -1;
    }
    bool output_open = true;
    bool error_open = true;
    while (output_open || error_open) {
        std::vector<pollfd> watched;
        if (output_open)
            watched.push_back({out[0], POLLIN, 0});
        if (error_open)
            watched.push_back({err[0], POLLIN, 0});
        if (input_handle >= 0)
            watched.push_back({input_handle, POLLOUT, 0});
        // A two-pen search under the sanitizers on two cores can be silent for minutes; the
        // limit only keeps a hung run from holding the test forever.
        if (::poll(watched.data(), watched.size(), 900000) <= 0)
            break;
        for (const auto& entry : watched) {
            if (entry.revents == 0)
                continue;
            if (entry.fd == input_handle) {
                const ssize_t count = ::write(input_handle, input.data() + written, input.size() - written);
                if (count > 0)
                    written += static_cast<std::size_t>(count);
                if (count < 0 || written == input.size()) {
                    ::close(input_handle);
                    input_handle = -1;
                }
                continue;
            }
            std::string& into = entry.fd == out[0] ? result.output : result.error;
            const std::size_t before = into.size();
            drain(entry.fd, into);
            if (into.size() == before) {
                (entry.fd == out[0] ? output_open : error_open) = false;
            }
        }
    }
    if (input_handle >= 0)
        ::close(input_handle);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_status = exit_status_of(status);
    return result;
}

VorlixResult run_vorlix(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                        const std::string& input, VorlixLimits limits)
{
    return run_program(vorlix_binary(), arguments, directory, input, limits);
}

RunningVorlix::RunningVorlix(const std::vector<std::string>& arguments, const std::filesystem::path& directory)
{
    int in[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(err[1], 2);
        exec_child(vorlix_binary(), arguments, directory, {});
    }
    ::close(in[0]);
    ::close(err[1]);
    m_input = in[1];
    m_error = err[0];
}

RunningVorlix::~RunningVorlix()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_input >= 0)
        ::close(m_input);
    if (m_error >= 0)
        ::close(m_error);
}

void RunningVorlix::write_input(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(m_input, bytes.data() + done, bytes.size() - done);
        if (count <= 0)
            return;
        done += static_cast<std::size_t>(count);
    }
}

void RunningVorlix::signal(int number)
{
    ::kill(m_pid, number);
}

VorlixResult RunningVorlix::finish()
{
    ::close(m_input);
    m_input = -1;
    VorlixResult result;
    for (;;) {
        pollfd entry{m_error, POLLIN, 0};
        if (::poll(&entry, 1, 30000) <= 0)
            break;
        const std::size_t before = result.error.size();
        drain(m_error, result.error);
        if (result.error.size() == before)
            break;
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    result.exit_status = exit_status_of(status);
    return result;
}

bool VorlixTerminal::available()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

VorlixTerminal::VorlixTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& directory)
{
    std::random_device device;
    m_socket = "vorlix-test-" + std::to_string(device()) + "-" + std::to_string(::getpid());
    m_state = std::filesystem::temp_directory_path() / m_socket;
    std::filesystem::create_directories(m_state);
    const std::string status = (m_state / "status").string();
    // The shell outlives a Ctrl-C meant for vorlix, to record its status; vorlix itself
    // starts with the signal's default action, as a trap is not inherited.
    std::string command = "trap : INT; cd " + shell_quoted(directory.string()) + " && " + shell_quoted(vorlix_binary());
    for (const auto& argument : arguments)
        command += " " + shell_quoted(argument);
    const std::string left = (m_state / "left").string();
    // Then what waits at the terminal, as the shell would read it, for a second at most.
    command += "; echo $? > " + shell_quoted(status + ".partial") + "; mv " + shell_quoted(status + ".partial") + " " +
               shell_quoted(status) + "; stty -icanon min 0 time 10; cat > " + shell_quoted(left + ".partial") +
               "; mv " + shell_quoted(left + ".partial") + " " + shell_quoted(left) + "; exec sleep 3600";
    if (!tmux("new-session -d -x 100 -y 30 -s test -- /bin/sh -c " + shell_quoted(command)))
        ADD_FAILURE() << "tmux did not start";
}

VorlixTerminal::~VorlixTerminal()
{
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(m_state, ignored);
}

bool VorlixTerminal::tmux(const std::string& arguments) const
{
    const std::string command = "env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " +
                                shell_quoted(m_socket) + " " + arguments + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void VorlixTerminal::type_line(const std::string& text)
{
    if (!text.empty())
        tmux("send-keys -t test -l " + shell_quoted(text));
    tmux("send-keys -t test Enter");
}

void VorlixTerminal::paste(const std::string& text)
{
    tmux("set-buffer -- " + shell_quoted(text));
    tmux("paste-buffer -d -t test");
}

void VorlixTerminal::press_enter(int count)
{
    std::string keys;
    for (int index = 0; index < count; ++index)
        keys += " Enter";
    tmux("send-keys -t test" + keys);
}

void VorlixTerminal::press_interrupt()
{
    tmux("send-keys -t test C-c");
}

void VorlixTerminal::press_end_of_input()
{
    tmux("send-keys -t test C-d");
}

std::string VorlixTerminal::screen()
{
    const auto output = m_state / "screen";
    tmux("capture-pane -p -t test > " + shell_quoted(output.string()));
    return read_file(output);
}

bool VorlixTerminal::wait_for(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (screen().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

int VorlixTerminal::wait_for_exit(std::chrono::milliseconds timeout)
{
    const auto status = m_state / "status";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(status)) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::stoi(read_file(status));
}

std::string VorlixTerminal::left_for_the_shell(std::chrono::milliseconds timeout)
{
    const auto left = m_state / "left";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(left)) {
        if (std::chrono::steady_clock::now() > deadline)
            return "(nothing: the shell never read)";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return read_file(left);
}

} // namespace vrlx::testing
