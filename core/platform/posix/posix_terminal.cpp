// Standard output and the keyboard over POSIX calls; output failures are swallowed here.
#include "core/platform/posix/posix_terminal.h"

#include <cerrno>
#include <ctime>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vrlx {

namespace {

// Output takes one path, from write_output to write_through, and the key and pause calls stand
// beside it. When standard output is a regular file, which the constructor decides once, bytes
// gather in m_held until release_output or the destructor sends them on. The target is looked up
// only at that point, so a diversion made earlier moves the held bytes too. Once m_output_broken
// is set, nothing more is written.
constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Puts the keyboard into a mode without line editing, echo or signal keys, and puts the
// saved settings back however the key read ends.
class RawInput {
public:
    RawInput()
    {
        if (tcgetattr(kInput, &m_saved) != 0)
            return;
        termios raw = m_saved;
        // Without ICANON a read need not wait for a whole line, and without ISIG Ctrl-C arrives as
        // an ordinary byte that counts as the key.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        // One byte is enough to end the read, and there is no time limit on the wait.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // Stays false when either call fails, so the destructor restores only settings that were
        // really replaced.
        m_changed = tcsetattr(kInput, TCSANOW, &raw) == 0;
    }
    ~RawInput()
    {
        if (m_changed)
            tcsetattr(kInput, TCSANOW, &m_saved);
    }
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

private:
    termios m_saved{};
    bool m_changed = false;
};

std::optional<FileIdentity> regular_file_of(int stream)
{
    struct stat status {};
    if (fstat(stream, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

PosixTerminal::PosixTerminal() : m_holding(regular_file_of(kOutput).has_value())
{
}

PosixTerminal::~PosixTerminal()
{
    release_output();
}

void PosixTerminal::release_output()
{
    // Cleared first, so later writes go straight out. A second call, such as the destructor's,
    // finds nothing held and writes nothing.
    m_holding = false;
    write_through(m_held);
    m_held.clear();
    m_held.shrink_to_fit();
}

bool PosixTerminal::output_is_terminal()
{
    return isatty(kOutput) == 1;
}

bool PosixTerminal::input_is_terminal()
{
    return isatty(kInput) == 1;
}

std::optional<TerminalSize> PosixTerminal::size()
{
    winsize window{};
    if (ioctl(kOutput, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0)
        return std::nullopt;
    return TerminalSize{window.ws_col, window.ws_row};
}

std::optional<FileIdentity> PosixTerminal::output_file()
{
    return regular_file_of(kOutput);
}

void PosixTerminal::divert_output_to_error()
{
    const auto output = regular_file_of(kOutput);
    // With `>file 2>&1` both streams show the same device and inode, so switching would still
    // write into that file; the output is dropped instead.
    if (output && regular_file_of(STDERR_FILENO) == output)
        m_output_broken = true;
    else
        m_output = STDERR_FILENO;
}

void PosixTerminal::write_output(std::string_view bytes)
{
    if (m_holding)
        m_held.append(bytes);
    else
        write_through(bytes);
}

void PosixTerminal::write_through(std::string_view bytes)
{
    while (!m_output_broken && !bytes.empty()) {
        const ssize_t written = write(m_output, bytes.data(), bytes.size());
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (written < 0 && errno == EINTR)
            continue;
        else
            m_output_broken = true; // EPIPE, EIO, a vanished terminal: drop the rest for good
    }
}

void PosixTerminal::pause(std::chrono::milliseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    // 1500 ms becomes 1 s and 500,000,000 ns, as nanosleep refuses a nanosecond part of a full
    // second or more.
    timespec remaining{static_cast<std::time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
    // An interrupted nanosleep stores the time left, so the retry sleeps only the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {}
}

void PosixTerminal::discard_pending_input()
{
    tcflush(kInput, TCIFLUSH);
}

void PosixTerminal::read_key_without_echo()
{
    const RawInput raw_input;
    char key = 0;
    // The end of input gives 0 and ends the wait as a key would.
    while (read(kInput, &key, 1) < 0 && errno == EINTR) {}
}

std::chrono::steady_clock::time_point PosixTerminal::now()
{
    return std::chrono::steady_clock::now();
}

} // namespace vrlx
