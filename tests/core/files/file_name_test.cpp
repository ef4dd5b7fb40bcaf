// The name rules as a table of names and their outcomes, and the lookup of names in a
// directory tree where spellings differ only in case.
#include "core/files/file_name.h"

#include "tests/support/failure_number.h"
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace vrlx {
namespace {

// "\" first for a name from the root, then the components joined with "\".
std::string written(const FileName& name)
{
    std::string text = name.start == NameStart::root ? "\\" : "";
    for (const auto& component : name.components) {
        if (&component != &name.components.front())
            text += '\\';
        text += component;
    }
    return text;
}

struct NameCase {
    std::string name;
    std::variant<std::string, int> outcome; // the parsed name, or a failure number
};

TEST(FileName, FollowsTheNameRules)
{
    const NameCase cases[] = {
        {"data.txt ", "DATA.TXT"},
        {"data.txt   ", "DATA.TXT"},
        {"a b.c ", "A B.C"},
        {"sub/deep\\file ", "SUB\\DEEP\\FILE"},
        {"\\root.dat ", "\\ROOT.DAT"},
        {"/root.dat ", "\\ROOT.DAT"},
        {"c:file ", "FILE"},
        {"C:\\file ", "\\FILE"},
        {"./a/./b ", "A\\B"},
        {"a/../b ", "A\\..\\B"},
        {"abcdefghij ", "ABCDEFGH.IJ"},
        {"abcdefghijklm ", "ABCDEFGH.IJK"},
        {"abcdefgh.text ", "ABCDEFGH.TEX"},
        {"abcdefghi.txt ", 64},
        {"a.b.c ", 64},
        {"...", 64},
        {"", 52},
        {"   ", 52},
        {"c:", 64},
        {"sub\\ ", 64},
        {"a\\\\b", 64},
        {"d:file ", 68},
        {"kybd: ", 68},
        {"lpt1:x ", 68},
        {"pipe:", 68},
        {"scrn", "SCRN"},
        {"a*b ", 64},
        {"a?b ", 64},
        {"a\"b ", 64},
        {"a+b ", 64},
        {"a,b ", 64},
        {"a;b ", 64},
        {"a<b ", 64},
        {"a=b ", 64},
        {"a>b ", 64},
        {"a[b ", 64},
        {"a]b ", 64},
        {"a|b ", 64},
        {"ab:c ", 64},
        {"a\tb ", 64},
        {"\xE4\x81.dat ", "\xE4\x81.DAT"},
        {std::string(130, 'a').replace(8, 1, "\\") + " ", 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        FileName parsed;
        const int number = failure_number_of([&] { parsed = parse_file_name(c.name); });
        if (std::holds_alternative<int>(c.outcome)) {
            EXPECT_EQ(number, std::get<int>(c.outcome)) << written(parsed);
        } else {
            EXPECT_EQ(number, 0);
            EXPECT_EQ(written(parsed), std::get<std::string>(c.outcome));
        }
    }
}

TEST(FileName, AcceptsTheLongestName)
{
    std::string name;
    while (name.size() < 127)
        name += "abcdefgh\\";
    name.resize(129);
    EXPECT_NO_THROW(parse_file_name(name + " "));
}

struct LookupCase {
    std::string name;
    std::string path;
    Presence presence;
};

TEST(FileName, FindsEachComponentExactlyFirstThenIgnoringCase)
{
    testing::FakeFileSystem files;
    files.add_file("/home/Run/notes.txt");
    files.add_file("/home/Run/TWICE.TXT");
    files.add_file("/home/Run/twice.txt");
    files.add_file("/home/Run/Sub/data");
    files.add_file("/other/x.y");
    files.set_current_directory("/home/Run");
    const LookupCase cases[] = {
        {"notes.txt ", "/home/Run/notes.txt", Presence::found}, {"twice.txt ", "/home/Run/TWICE.TXT", Presence::found},
        {"sub\\data ", "/home/Run/Sub/data", Presence::found},  {"new.txt ", "/home/Run/NEW.TXT", Presence::missing},
        {"..\\..\\other\\x.y ", "/other/x.y", Presence::found}, {"\\OTHER\\X.Y ", "/other/x.y", Presence::found},
        {"c:\\..\\other\\x.y ", "/other/x.y", Presence::found}, {". ", "/home/Run", Presence::found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = find_host_path(files, parse_file_name(c.name));
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.presence, c.presence);
    }
}

TEST(FileName, RefusesAmbiguousSpellingsAndMissingDirectories)
{
    testing::FakeFileSystem files;
    files.add_file("/w/Data.txt");
    files.add_file("/w/data.TXT");
    files.add_file("/w/plain");
    files.set_current_directory("/w");
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"data.txt ", 64},
        {"absent\\file ", 76},
        {"plain\\file ", 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_number_of([&] { find_host_path(files, parse_file_name(c.name)); }), c.number);
    }
}

} // namespace
} // namespace vrlx
