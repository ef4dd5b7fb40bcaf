// Pen lists from a pen file and from the terminal, with their ends and limits.
#include "vorlix/pen_source.h"

#include "tests/vorlix/fake_host.h"
#include "vorlix/vorlix_failure.h"

#include <gtest/gtest.h>

#include <bit>

namespace vrlx {
namespace {

using testing::FakeHost;

std::vector<std::uint32_t> patterns(const PenList& pens)
{
    std::vector<std::uint32_t> result;
    for (const float pen : pens.pens())
        result.push_back(std::bit_cast<std::uint32_t>(pen));
    return result;
}

TEST(PenFile, ReadsOneAPenEndingAtTheFirstEmptyLine)
{
    const PenList pens = pens_from_file_text("2\r\n&h10\n\n\n", "pens", CipherFormat::binary, PenCount::one_to_ten);
    EXPECT_EQ(patterns(pens), (std::vector<std::uint32_t>{0x40000000, 0x41800000}));
}

TEST(PenFile, RefusesListsItCannotTakeAsTheyAre)
{
    const struct {
        const char* text;
        PenCount count;
        const char* why;
    } cases[] = {
        {"", PenCount::one_to_ten, "no pen"},
        {"\n\n", PenCount::one_to_ten, "empty lines only"},
        {"1\n\n2\n", PenCount::one_to_ten, "a pen after the end of the list would be left out"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", PenCount::one_to_ten, "eleven pens"},
        {"1\n2\n", PenCount::exactly_one, "two pens for the search"},
    };
    for (const auto& list : cases) {
        SCOPED_TRACE(list.why);
        EXPECT_THROW(pens_from_file_text(list.text, "pens", CipherFormat::binary, list.count), VorlixFailure);
    }
    EXPECT_EQ(pens_from_file_text("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "pens", CipherFormat::binary, PenCount::one_to_ten)
                  .count(),
              10);
}

class PenPromptTest : public ::testing::Test {
protected:
    PenList read(Confirmation confirmation)
    {
        const PenRequest request{.format = CipherFormat::binary,
                                 .count = PenCount::one_to_ten,
                                 .confirmation = confirmation,
                                 .pen_file = std::nullopt};
        return read_pens(request, {host.files, host.streams, host.prompt, host.interruption});
    }

    FakeHost host;
};

TEST_F(PenPromptTest, AsksUntilAnEmptyLine)
{
    host.prompt.answers = {"3", "4", "", "never asked"};
    EXPECT_EQ(patterns(read(Confirmation::none)), (std::vector<std::uint32_t>{0x40400000, 0x40800000}));
    EXPECT_EQ(host.prompt.questions, (std::vector<std::string>{"Pen 1: ", "Pen 2: ", "Pen 3: "}));
}

TEST_F(PenPromptTest, StopsAskingAfterTheTenth)
{
    for (int pen = 1; pen <= 11; ++pen)
        host.prompt.answers.push_back(std::to_string(pen));
    EXPECT_EQ(read(Confirmation::none).count(), 10);
    EXPECT_EQ(host.prompt.questions.size(), 10u);
}

TEST_F(PenPromptTest, EncryptingTakesTheSameListTwice)
{
    host.prompt.answers = {"3", "1e1", "", "3", "10"};
    EXPECT_EQ(read(Confirmation::typed_twice).count(), 2);
    EXPECT_EQ(host.prompt.questions.back(), "Pen 2 again: ");

    host.prompt.questions.clear();
    host.prompt.answers = {"3", "10", "", "3", "11"};
    EXPECT_THROW(read(Confirmation::typed_twice), VorlixFailure);
}

// Typed-ahead lines wait at the terminal while its list is open: the confirmation is part of
// the same list, and the list is closed however it ends.
TEST_F(PenPromptTest, KeepsOneListOpenFromTheFirstPenToTheLastAgain)
{
    host.prompt.answers = {"3", "", "3"};
    read(Confirmation::typed_twice);
    EXPECT_EQ(host.prompt.lists_finished, 1);

    host.prompt.answers = {"3", "", "4"};
    EXPECT_THROW(read(Confirmation::typed_twice), VorlixFailure);
    EXPECT_EQ(host.prompt.lists_finished, 2);
}

TEST_F(PenPromptTest, RefusesNoPenAndNoTerminal)
{
    host.prompt.answers = {""};
    EXPECT_THROW(read(Confirmation::none), VorlixFailure);
    host.prompt.terminal = false;
    try {
        read(Confirmation::none);
        ADD_FAILURE() << "no terminal accepted";
    } catch (const VorlixFailure& failure) {
        EXPECT_NE(failure.detail().find("--pen-file"), std::string::npos);
    }
}

} // namespace
} // namespace vrlx
