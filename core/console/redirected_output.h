// The console when standard output is a file, a pipe or another device: the bytes go out as
// they are, with each line end written as 13 10, and the column is counted from what was written.
#pragma once

#include "core/console/line_end.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrlx {

class Terminal;

class RedirectedOutput {
public:
    static constexpr int kWidth = 80;
    // Every write but the last of a run carries at least this much.
    static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

    explicit RedirectedOutput(Terminal& terminal);
    ~RedirectedOutput(); // flushes
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

    // Clearing the display writes nothing here.
    void clear_display() {}
    void print_item(std::string_view item, LineEnd line_end);
    // The bytes of `count` one-byte items first, second, first, ... without line ends.
    void print_glyph_run(std::uint64_t count, std::uint8_t first, std::uint8_t second);
    void flush();
    // From 1; past kWidth when a line ran long, as nothing wraps here.
    int column() const { return m_column; }

private:
    void write_byte(char byte);
    void flush_if_full();

    Terminal& m_terminal;
    std::string m_buffer;
    int m_column = 1;
};

} // namespace vrlx
