// The names of the results in --output-dir: a suffix added on encrypt and taken off on
// decrypt, so that a round trip gives each name back.
#include "vorlix/output_names.h"

#include "vorlix/vorlix_failure.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

TEST(OutputName, EncryptAddsTheSuffixAndDecryptTakesItOff)
{
    const struct {
        const char* input;
        Direction direction;
        CipherFormat format;
        const char* suffix; // nullptr: the default
        const char* output; // nullptr: refused
    } cases[] = {
        {"notes.txt", Direction::encrypt, CipherFormat::binary, nullptr, "notes.txt.vrx"},
        {"notes.txt", Direction::encrypt, CipherFormat::text, nullptr, "notes.txt.vrt"},
        {"notes.txt.vrx", Direction::decrypt, CipherFormat::binary, nullptr, "notes.txt"},
        {"LETTER.VRT", Direction::decrypt, CipherFormat::text, nullptr, "LETTER"},
        {"notes.vrt", Direction::decrypt, CipherFormat::binary, nullptr, nullptr},
        {".vrx", Direction::decrypt, CipherFormat::binary, nullptr, nullptr},
        {"report", Direction::decrypt, CipherFormat::binary, "", "report"},
        {"report", Direction::encrypt, CipherFormat::binary, "", "report"},
        {"photo.jpg.enc", Direction::decrypt, CipherFormat::binary, ".enc", "photo.jpg"},
        {"SAMPLE.VRX", Direction::decrypt, CipherFormat::binary, ".vrx", "SAMPLE"},
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(name.input);
        const std::string suffix = name.suffix != nullptr ? name.suffix : default_suffix(name.format);
        if (name.output == nullptr)
            EXPECT_THROW(output_name(name.input, name.direction, suffix), VorlixFailure);
        else
            EXPECT_EQ(output_name(name.input, name.direction, suffix), name.output);
    }
}

// A name that is all suffix does end in it: saying otherwise would send the person looking
// for a typo.
TEST(OutputName, ANameThatIsOnlyTheSuffixIsToldSo)
{
    for (const char* input : {".vrx", ".VRX"}) {
        SCOPED_TRACE(input);
        try {
            output_name(input, Direction::decrypt, ".vrx");
            ADD_FAILURE() << "accepted";
        } catch (const VorlixFailure& failure) {
            EXPECT_EQ(failure.detail(), "is the suffix alone, which leaves no name to write under; give --suffix ''");
        }
    }
}

} // namespace
} // namespace vrlx
