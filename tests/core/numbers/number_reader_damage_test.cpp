// Damaged pen texts: every prefix of the tabulated texts and many random mixtures of the
// characters the reader cares about either give a value or fail with 6 or 13, nothing else.
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "tests/support/failure_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace vrlx {
namespace {

// Reading and storing as a single share one lambda, so a failure of either step is judged by the
// same rule. When read_number throws, value stays 0, but the failure number is then not 0 and the
// finite check is passed over.
void expect_value_or_known_failure(const std::string& text)
{
    double value = 0;
    const int number = failure_number_of([&] { to_single(value = read_number(text)); });
    if (number == 0)
        EXPECT_TRUE(std::isfinite(value)) << text;
    else
        EXPECT_TRUE(number == 6 || number == 13) << text << " failed with " << number;
}

TEST(NumberReaderDamage, EveryPrefixOfAPenTextIsHandled)
{
    const char* texts[] = {"3.14159265358979", "2.5D-3", "&HFFFFFFFF&", "&O17%",
                           "-1E-400",          "1.5%",   "1 2 3",       "340282356234567890123456789012345678901",
                           "&H-80000000&",     "5..%"};
    // The bound includes size(), so both the empty text and the whole text are tried: "5..%" gives
    // "", "5", "5.", "5.." and "5..%".
    for (const std::string text : texts)
        for (std::size_t length = 0; length <= text.size(); ++length)
            expect_value_or_known_failure(text.substr(0, length));
}

TEST(NumberReaderDamage, RandomMixturesAreHandled)
{
    using namespace std::string_literals;
    // The s suffix keeps the byte 0 and what follows it; built from a plain literal, the string
    // would end there. F and the digit 9 each occur twice and are drawn twice as often as the
    // others.
    const std::string alphabet = "0123456789+-.eEdDhHoO&%!# \t\r\n\0,abcfxyzFF9"s;
    // The fixed seed gives the same texts on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 generator(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Lengths up to 300 go past the 255 characters that the reader examines, and length 0 gives
    // the empty text.
    std::uniform_int_distribution<int> length(0, 300);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(length(generator)), ' ');
        for (char& byte : text)
            byte = alphabet[pick(generator)];
        expect_value_or_known_failure(text);
    }
}

} // namespace
} // namespace vrlx
