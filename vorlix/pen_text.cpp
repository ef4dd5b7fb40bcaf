// The legacy tools upper-case their command tail and hand each word to read_number with the
// one blank that followed it; the same is done here, so that even the forms that depend on
// case ("&h10", "1e5") and the type marks give the legacy single.
#include "vorlix/pen_text.h"

#include "core/failures/run_time_failure.h"
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "core/text/text_ops.h"
#include "vorlix/vorlix_failure.h"

#include <optional>
#include <string>

namespace vrlx {

namespace {

std::string pen_subject(int number)
{
    return "pen " + std::to_string(number);
}

// The reader looks at no more of a number than this, from its first character.
constexpr std::size_t kReaderWindow = 255;

class WordScanner {
public:
    explicit WordScanner(std::string_view word) : m_word(word.substr(0, kReaderWindow)) {}

    char peek() const { return m_position < m_word.size() ? m_word[m_position] : '\0'; }
    void advance() { ++m_position; }
    bool take(std::string_view any_of)
    {
        if (peek() == '\0' || any_of.find(peek()) == std::string_view::npos)
            return false;
        advance();
        return true;
    }
    void take_sign()
    {
        if (!take("-"))
            take("+");
    }
    std::size_t position() const { return m_position; }

private:
    std::string_view m_word;
    std::size_t m_position = 0;
};

bool is_digit_in(char next, unsigned base)
{
    const std::string_view digits = "0123456789ABCDEF";
    const auto value = digits.find(next);
    return next != '\0' && value != std::string_view::npos && value < base;
}

// How much of an upper-cased word the reader takes, step for step as it reads: sign,
// digits with one point, an exponent after E or D, or "&", "&H", "&O" and digits of the
// base; then a type mark, which belongs to the word. The reader's window starts after the
// base letter of the "&" forms.
std::size_t read_length(std::string_view word)
{
    if (word.starts_with('&')) {
        const std::size_t prefix = word.size() > 1 && (word[1] == 'H' || word[1] == 'O') ? 2 : 1;
        WordScanner input(word.substr(prefix));
        const unsigned base = prefix == 2 && word[1] == 'H' ? 16 : 8;
        input.take_sign();
        while (is_digit_in(input.peek(), base))
            input.advance();
        input.take("%&!#");
        return prefix + input.position();
    }
    WordScanner input(word);
    input.take_sign();
    bool has_digit = false;
    bool has_point = false;
    for (;;) {
        if (is_digit_in(input.peek(), 10)) {
            has_digit = true;
        } else if (input.peek() == '.' && !has_point) {
            has_point = true;
        } else {
            // A second point before any digit is passed over; after one it ends the number.
            if (input.peek() == '.' && !has_digit)
                input.advance();
            break;
        }
        input.advance();
    }
    if (input.take("ED")) {
        input.take_sign();
        while (is_digit_in(input.peek(), 10))
            input.advance();
    }
    input.take("%&!#");
    return input.position();
}

} // namespace

std::string_view trimmed_pen_line(std::string_view line)
{
    constexpr std::string_view kAround = " \t\r";
    const auto first = line.find_first_not_of(kAround);
    if (first == std::string_view::npos)
        return {};
    const auto last = line.find_last_not_of(kAround);
    return line.substr(first, last - first + 1);
}

float pen_from_text(std::string_view line, CipherFormat format, int number)
{
    const std::string_view word = trimmed_pen_line(line);
    // On a legacy command line a blank would have made two pens of it.
    if (word.find_first_of(" \t") != std::string_view::npos)
        throw VorlixFailure(kFailureBadPen, pen_subject(number), "has a blank inside; give one pen per line");
    // The legacy reader ignores what follows a number: "12abc" would be the pen 12.
    const std::string upper = text_upper(std::string(word));
    const std::size_t length = read_length(upper);
    if (length == 0 && !word.empty())
        throw VorlixFailure(kFailureBadPen, pen_subject(number),
                            "\"" + std::string(word) + "\" is no number; give the pen as a number such as 1234.5");
    if (length < word.size())
        throw VorlixFailure(kFailureBadPen, pen_subject(number),
                            "\"" + std::string(word.substr(length)) +
                                "\" at its end is no part of a number; give the pen without it");

    float pen = 0.0f;
    try {
        pen = to_single(read_number(upper + " "));
    } catch (const RunTimeFailure& failure) {
        if (failure.number() == kFailureOverflow)
            throw VorlixFailure(kFailureOverflow, pen_subject(number),
                                "is beyond the range of a single-precision number (Overflow)");
        throw VorlixFailure(failure.number(), pen_subject(number),
                            "has a type mark (% or &) that its number does not fit (Type mismatch)");
    }

    const std::optional<float> used = pen_for_run(format, pen);
    if (!used)
        throw VorlixFailure(kFailureBadPen, pen_subject(number),
                            "is not a number greater than zero, which the binary format requires");
    return *used;
}

} // namespace vrlx
