// Runs a command in a detached tmux pane on a private server, so an end-to-end test can see
// the screen a real terminal would show.
#pragma once

#include "tests/support/scratch_directory.h"

#include <chrono>
#include <string>
#include <vector>

namespace vrlx::testing {

// `word` in single quotes, as a POSIX shell reads it back unchanged.
std::string shell_quoted(const std::string& word);

struct ScreenPosition {
    int row = 0; // from 1
    int column = 0; // from 1
};

class TmuxSession {
public:
    static bool available();

    // Starts `command` (the program and its arguments, run without a shell) in a pane of the
    // given size.
    explicit TmuxSession(const std::vector<std::string>& command, int columns = 80, int rows = 25);
    ~TmuxSession(); // kills the private server
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // The command's exit status, or -1 when it has not ended within `timeout`. The pane stays
    // open afterwards with the screen as the command left it.
    int wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // One line per row, trailing blanks removed, once the screen has stopped changing.
    std::vector<std::string> screen_lines();
    ScreenPosition cursor();

private:
    bool tmux(const std::string& arguments) const;
    std::string run_and_read(const std::string& arguments) const;

    ScratchDirectory m_directory; // the status and the captured output
    std::string m_socket; // named after the directory, and so as unique
    int m_rows;
};

} // namespace vrlx::testing
