// Echo is off from the first prompt of a list to its end and restored on every path out, an
// interrupt included; the line end the person types is echoed on its own (ECHONL) so the
// next prompt starts on a new line.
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

} // namespace

// Echo goes off once for the whole list. Changing the settings with TCSAFLUSH drops what
// waits to be read, so it happens only at the two ends: before the first prompt, and after
// the last line, where what is left is not a pen.
struct PosixPenPrompt::List {
    TerminalHandle terminal;
    struct termios saved {};
    bool quiet = false;

    List()
    {
        if (terminal.get() < 0 || ::tcgetattr(terminal.get(), &saved) != 0)
            return;
        struct termios settings = saved;
        settings.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
        settings.c_lflag |= ECHONL;
        quiet = ::tcsetattr(terminal.get(), TCSAFLUSH, &settings) == 0;
    }
    ~List()
    {
        if (quiet)
            ::tcsetattr(terminal.get(), TCSAFLUSH, &saved);
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
};

PosixPenPrompt::PosixPenPrompt() = default;

PosixPenPrompt::~PosixPenPrompt() = default;

PromptedLine PosixPenPrompt::read_hidden_line(std::string_view prompt)
{
    if (!m_list)
        m_list = std::make_unique<List>();
    const int terminal = m_list->terminal.get();
    if (terminal < 0 || !m_list->quiet)
        return {.end = PromptEnd::no_terminal};
    write_all(terminal, prompt);

    PromptedLine line;
    char byte = 0;
    for (;;) {
        const ssize_t count = ::read(terminal, &byte, 1);
        if (count < 0 && errno == EINTR)
            return {.end = PromptEnd::interrupted};
        if (count < 0)
            return {.end = PromptEnd::failed, .error = file_error_from_errno(errno)};
        if (count == 0) {
            // Ctrl-D is not echoed as ECHONL echoes a line end: without one the next prompt
            // or message would go on this prompt's line.
            write_all(terminal, "\n");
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

void PosixPenPrompt::finish_lines()
{
    m_list.reset();
}

void PosixPenPrompt::tell(std::string_view text)
{
    if (m_list && m_list->terminal.get() >= 0) {
        write_all(m_list->terminal.get(), text);
        return;
    }
    const TerminalHandle terminal;
    if (terminal.get() >= 0)
        write_all(terminal.get(), text);
}

} // namespace vrlx
