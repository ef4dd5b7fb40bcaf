// The console when standard output is a file, a pipe or another device: the bytes go out as
// they are, with each line end written as 13 10, and the column is counted from what was written.
#pragma once

#include "core/console/console.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vrlx {

class Terminal;

class RedirectedOutput {
public:
    static constexpr int kWidth = 80;
    static constexpr std::size_t kBufferSize = 64 * 1024;

    explicit RedirectedOutput(Terminal& terminal);
    ~RedirectedOutput(); // flushes
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

    void print_item(std::string_view item, LineEnd line_end);
    void flush();
    // From 1; past kWidth when a line ran long, as nothing wraps here.
    int column() const { return m_column; }

private:
    void write_byte(char byte);

    Terminal& m_terminal;
    std::string m_buffer;
    int m_column = 1;
};

} // namespace vrlx
