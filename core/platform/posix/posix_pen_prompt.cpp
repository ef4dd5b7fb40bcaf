// Echo is turned off only for the read and restored on every path out, an interrupt
// included; the line end the person types is echoed on its own (ECHONL) so the next prompt
// starts on a new line.
#include "core/platform/posix/posix_pen_prompt.h"

#include "core/platform/posix/posix_file_system.h"

#include <cerrno>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vrlx {

namespace {

// Bytes past this are dropped: a pen is read from its first 255 characters at most.
constexpr std::size_t kLongestLine = 4096;

class TerminalHandle {
public:
    TerminalHandle() : m_handle(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
    ~TerminalHandle()
    {
        if (m_handle >= 0)
            ::close(m_handle);
    }
    TerminalHandle(const TerminalHandle&) = delete;
    TerminalHandle& operator=(const TerminalHandle&) = delete;

    int get() const { return m_handle; }

private:
    int m_handle;
};

void write_all(int handle, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t count = ::write(handle, text.data(), text.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

class EchoOff {
public:
    explicit EchoOff(int handle) : m_handle(handle), m_saved_ok(::tcgetattr(handle, &m_saved) == 0)
    {
        if (!m_saved_ok)
            return;
        struct termios quiet = m_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(handle, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_saved_ok)
            ::tcsetattr(m_handle, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool ok() const { return m_saved_ok; }

private:
    int m_handle;
    struct termios m_saved {};
    bool m_saved_ok;
};

} // namespace

PromptedLine PosixPenPrompt::read_hidden_line(std::string_view prompt)
{
    const TerminalHandle terminal;
    if (terminal.get() < 0)
        return {.end = PromptEnd::no_terminal};
    write_all(terminal.get(), prompt);
    const EchoOff echo_off(terminal.get());
    if (!echo_off.ok())
        return {.end = PromptEnd::no_terminal};

    PromptedLine line;
    char byte = 0;
    for (;;) {
        const ssize_t count = ::read(terminal.get(), &byte, 1);
        if (count < 0 && errno == EINTR)
            return {.end = PromptEnd::interrupted};
        if (count < 0)
            return {.end = PromptEnd::failed, .error = file_error_from_errno(errno)};
        if (count == 0) {
            // Ctrl-D is not echoed as ECHONL echoes a line end: without one the next prompt
            // or message would go on this prompt's line.
            write_all(terminal.get(), "\n");
            // End of input after some text still gives that text as the line.
            if (line.text.empty())
                line.end = PromptEnd::end_of_input;
            break;
        }
        if (byte == '\n')
            break;
        if (line.text.size() < kLongestLine)
            line.text.push_back(byte);
    }
    return line;
}

void PosixPenPrompt::tell(std::string_view text)
{
    const TerminalHandle terminal;
    if (terminal.get() >= 0)
        write_all(terminal.get(), text);
}

} // namespace vrlx
