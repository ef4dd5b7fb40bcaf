// Running the built vorlix for end-to-end tests: as a child with chosen standard input and
// both output streams captured, or in a tmux pane where keys can be typed at it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vrlx::testing {

struct VorlixResult {
    int exit_status = -1; // -1 when it did not exit normally
    std::string output;
    std::string error;
};

struct VorlixLimits {
    std::optional<std::uint64_t> file_size; // RLIMIT_FSIZE in bytes
};

VorlixResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const std::string& input = {},
                         VorlixLimits limits = {});
VorlixResult run_vorlix(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                        const std::string& input = {}, VorlixLimits limits = {});

// A child whose standard input stays open until closed, so a test can act while it waits.
class RunningVorlix {
public:
    RunningVorlix(const std::vector<std::string>& arguments, const std::filesystem::path& directory);
    ~RunningVorlix();
    RunningVorlix(const RunningVorlix&) = delete;
    RunningVorlix& operator=(const RunningVorlix&) = delete;

    void write_input(const std::string& bytes);
    void signal(int number);
    // Closes standard input and waits; the result holds the standard error.
    VorlixResult finish();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_error = -1;
};

class VorlixTerminal {
public:
    static bool available();

    VorlixTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& directory);
    ~VorlixTerminal();
    VorlixTerminal(const VorlixTerminal&) = delete;
    VorlixTerminal& operator=(const VorlixTerminal&) = delete;

    // Types the text as it stands, then Enter.
    void type_line(const std::string& text);
    // Pastes the text as a terminal pastes it: in one piece, each line end as Enter.
    void paste(const std::string& text);
    // Presses Enter `count` times at once.
    void press_enter(int count);
    // Ctrl-C, which the terminal turns into SIGINT for the program in front.
    void press_interrupt();
    // Ctrl-D, the end of input at a terminal.
    void press_end_of_input();
    // Waits until the screen shows `text`; false after the timeout.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::string screen();
    int wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // What the shell would have read after vorlix ended: the input vorlix left unread.
    std::string left_for_the_shell(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    bool tmux(const std::string& arguments) const;

    std::string m_socket;
    std::filesystem::path m_state;
};

const std::string& vorlix_binary();

} // namespace vrlx::testing
