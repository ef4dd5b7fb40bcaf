// What the tools print to redirected output, built from the same rules a reader of the
// output would apply: line ends as 13 10, and the fit rule over an 80-column line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx::testing {

// Follows the column of redirected output item by item.
class RedirectedLine {
public:
    RedirectedLine& item(std::string_view text);
    RedirectedLine& line(std::string_view text); // an item with a line end
    RedirectedLine& glyphs(std::span<const std::uint8_t> bytes);
    const std::string& bytes() const { return m_bytes; }

private:
    void end_line();
    std::string m_bytes;
    int m_column = 1;
};

std::string lines(std::span<const std::string_view> texts);

// The glyphs of every pass over a file of `length` bytes, for `passes` pens.
std::vector<std::uint8_t> pass_glyphs(std::uint64_t length, int passes);

// "Busy flipping bits in file ", the name, and every glyph up to the line end of a normal run.
std::string progress_line(std::string_view name_with_blank, std::uint64_t length, int passes);

// Exclusive-or with the key bytes of each pen pattern in turn, from the reference model.
std::string xor_with_pens(std::string data, std::span<const std::uint32_t> pen_patterns);

} // namespace vrlx::testing

namespace vrlx::testing {

enum class TextDirection { encrypt, decrypt };

// The text tool's passes, from the reference model.
std::string shift_with_pens(std::string data, std::span<const std::uint32_t> pen_patterns, TextDirection direction);

} // namespace vrlx::testing
