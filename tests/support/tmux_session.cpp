// The tmux runner, driven through the shell so that it needs nothing beyond the standard library.
#include "tests/support/tmux_session.h"

#include "tests/support/file_contents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace vrlx::testing {

namespace {

// Runs a command inside a private tmux server and observes it from outside through shell commands
// and small files. The constructor starts a detached session whose shell runs the command and
// leaves its exit status in the scratch directory, where wait_for_exit polls for it. The screen
// and cursor queries redirect tmux's answer into another file there and read it back. All of them
// go through tmux(), which selects the private socket.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

} // namespace

// A single quote cannot stand inside single quotes, so each one closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& word)
{
    std::string result = "'";
    for (const char character : word) {
        if (character == '\'')
            result += "'\\''";
        else
            result.push_back(character);
    }
    return result + "'";
}

bool TmuxSession::available()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// The socket name uses m_directory, which is declared before it and so is already constructed.
TmuxSession::TmuxSession(const std::vector<std::string>& command, int columns, int rows)
    : m_socket("vrlx-test-" + m_directory.path().filename().string())
    , m_rows(rows)
{
    // The status is written under a partial name and then renamed, so wait_for_exit cannot find
    // the file still empty.
    const std::string status = (m_directory / "status").string();
    // The shell records the status, then keeps the pane open without printing anything.
    std::string arguments =
        "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s test -- /bin/sh -c " +
        shell_quoted("\"$@\"; echo $? > " + shell_quoted(status + ".partial") + "; mv " +
                     shell_quoted(status + ".partial") + " " + shell_quoted(status) + "; exec sleep 3600") +
        " sh";
    // The sh before these words becomes $0 of the inner shell, so the command begins at $1 and
    // "$@" expands to exactly its words.
    for (const std::string& word : command)
        arguments += " " + shell_quoted(word);
    if (!tmux(arguments))
        ADD_FAILURE() << "tmux did not start: " << arguments;
}

// The server goes first; the members, and with them the directory it writes to, are destroyed
// after this body.
TmuxSession::~TmuxSession()
{
    tmux("kill-server");
}

int TmuxSession::wait_for_exit(std::chrono::milliseconds timeout)
{
    const auto status = m_directory / "status";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(status)) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(kPollInterval);
    }
    return std::stoi(read_file(status));
}

std::vector<std::string> TmuxSession::screen_lines()
{
    // tmux reads the pane's output on its own time; a screen captured twice alike is settled.
    std::string previous;
    std::string screen = run_and_read("capture-pane -p -t test");
    // At most 40 more captures, about two seconds of sleeping; a screen still changing then is
    // returned as last seen.
    for (int attempt = 0; attempt < 40 && screen != previous; ++attempt) {
        std::this_thread::sleep_for(kPollInterval);
        previous = screen;
        screen = run_and_read("capture-pane -p -t test");
    }
    std::vector<std::string> lines;
    std::istringstream stream(screen);
    // For a blank line the search gives npos, and npos + 1 wraps to 0, so the line becomes empty.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    // Callers can index every row, even if the capture gave fewer lines.
    lines.resize(static_cast<std::size_t>(m_rows));
    return lines;
}

ScreenPosition TmuxSession::cursor()
{
    std::istringstream position(run_and_read("display-message -p -t test '#{cursor_y} #{cursor_x}'"));
    ScreenPosition cursor;
    position >> cursor.row >> cursor.column;
    // tmux counts from 0: its "0 0" is row 1, column 1 here.
    return {cursor.row + 1, cursor.column + 1};
}

// The arguments are shell text, so callers quote their own words. Unsetting TMUX and reading
// /dev/null as configuration keep the user's session and settings out.
bool TmuxSession::tmux(const std::string& arguments) const
{
    const std::string command = "env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " +
                                shell_quoted(m_socket) + " " + arguments + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::string TmuxSession::run_and_read(const std::string& arguments) const
{
    const auto output = m_directory / "output";
    // Each query overwrites the same output file, so queries on one session must not overlap.
    tmux(arguments + " > " + shell_quoted(output.string()));
    return read_file(output);
}

} // namespace vrlx::testing
