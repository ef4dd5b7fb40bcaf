// The name rules as a table of names and their outcomes, and the lookup of names in a
// directory tree where spellings differ only in case.
#include "core/files/file_name.h"

#include "tests/support/failure_number.h"
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace vrlx {
namespace {

// "\" first for a name from the root, then the components joined with "\".
std::string written(const FileName& name)
{
    // A name from the root with no components comes out as "\" alone, a relative one with none as
    // an empty string. The text is built from the fitted spelling, so the tables see the
    // upper-cased and cut form.
    std::string text = name.start == NameStart::root ? "\\" : "";
    for (const auto& component : name.components) {
        // Compares addresses, not texts, so "A\A" still gets its separator. The loop variable must
        // stay a reference: a copy would never have the address of the first component, and a
        // separator would come before it.
        if (&component != &name.components.front())
            text += '\\';
        text += component.fitted;
    }
    return text;
}

struct NameCase {
    std::string name;
    // A string literal in a row selects the std::string alternative, since a pointer does not
    // convert to int, and a plain number selects the failure.
    std::variant<std::string, int> outcome; // the parsed name, or a failure number
};

TEST(FileName, FollowsTheNameRules)
{
    // Some rows bear on each other. Ten letters without a point are split after the eighth,
    // "abcdefghij" to "ABCDEFGH.IJ", but nine letters before a typed point are refused with 64. An
    // extension is cut to three letters, "." components vanish while ".." stays for the lookup,
    // and "c:" is dropped where "d:" gives 68.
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
        // Declared outside the lambda so that the parsed name outlives the call and can be written
        // out below.
        FileName parsed;
        // The value 0 stands for a call that raised no failure, which is what the rows with a name
        // expect.
        const int number = failure_number_of([&] { parsed = parse_file_name(c.name); });
        if (std::holds_alternative<int>(c.outcome)) {
            // The streamed text is evaluated only when the numbers differ, and then shows what the
            // parser made of the name.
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
    // Each round adds nine characters, so the length goes 9, 18, up to 126 and stops at 135.
    // Cutting to 129 leaves fourteen directories and "abc", which matters because a name that ends
    // in a backslash is refused for that reason alone. The trailing space is not part of the 129;
    // the rule table holds the other side of the limit, 130 characters and a space, which gives
    // 64.
    while (name.size() < 127)
        name += "abcdefgh\\";
    name.resize(129);
    EXPECT_NO_THROW(parse_file_name(name + " "));
}

struct LookupCase {
    std::string name;
    std::string path;
    // For a missing entry the path is still filled in: the directory as spelt on the host plus the
    // fitted name, so "new.txt" gives "/home/Run/NEW.TXT".
    Presence presence;
};

TEST(FileName, FindsTheOneEntryThatMatchesEachComponentIgnoringCase)
{
    testing::FakeFileSystem files;
    files.add_file("/home/Run/notes.txt");
    files.add_file("/home/Run/Sub/data");
    files.add_file("/home/Run/LONGNAME.TX");
    files.add_file("/home/Run/index.htm");
    files.add_file("/other/x.y");
    // Relative names start here and names from the root start at "/". Going up twice from
    // "/home/Run" reaches "/", and a ".." at the root stays there, as the "c:\..\other\x.y" row
    // shows.
    files.set_current_directory("/home/Run");
    const LookupCase cases[] = {
        {"notes.txt ", "/home/Run/notes.txt", Presence::found},
        {"NOTES.TXT ", "/home/Run/notes.txt", Presence::found},
        {"sub\\data ", "/home/Run/Sub/data", Presence::found},
        {"new.txt ", "/home/Run/NEW.TXT", Presence::missing},
        {"..\\..\\other\\x.y ", "/other/x.y", Presence::found},
        {"\\OTHER\\X.Y ", "/other/x.y", Presence::found},
        {"c:\\..\\other\\x.y ", "/other/x.y", Presence::found},
        {". ", "/home/Run", Presence::found},
        // The legacy files are found by their cut names when the long name is not there.
        {"longnametx ", "/home/Run/LONGNAME.TX", Presence::found},
        {"index.html ", "/home/Run/index.htm", Presence::found},
        {"index.htmlx ", "/home/Run/index.htm", Presence::found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = find_host_path(files, parse_file_name(c.name));
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.presence, c.presence);
    }
}

// Each directory holds a trap for the name looked up in it: refused, never another file.
TEST(FileName, RefusesCaseTwinsCutNamesOfOtherFilesAndMissingDirectories)
{
    const struct {
        std::vector<std::string> files;
        const char* name;
        // 64 refuses a name that could mean more than one entry, or whose cut form and typed form
        // disagree. 76 says that a directory on the way is absent or is a file. An exact match
        // with the typed spelling does not win over a twin.
        int number;
        const char* why;
    } cases[] = {
        {{"/w/data.bin", "/w/DATA.BIN"}, "data.bin ", 64, "twins, one spelt as typed"},
        {{"/w/data.bin", "/w/DATA.BIN"}, "DATA.BIN ", 64, "twins, one spelt as upper-cased"},
        {{"/w/Data.txt", "/w/data.TXT"}, "data.txt ", 64, "twins, neither spelt so"},
        {{"/w/sub/f", "/w/SUB/f"}, "sub\\f ", 64, "twin directories"},
        {{"/w/index.htm", "/w/index.html"}, "index.html ", 64, "the cut name is another file"},
        {{"/w/index.html"}, "index.html ", 64, "the cut name is missing, the typed one is there"},
        {{"/w/INDEX.HTM", "/w/Index.Html"}, "INDEX.HTML ", 64, "the typed one in other letters"},
        {{"/w/ABCDEFGH.IJ", "/w/abcdefghij"}, "abcdefghij ", 64, "a point put in"},
        {{"/w/longdirname/f", "/w/LONGDIRN/f"}, "longdirname\\f ", 64, "a cut directory"},
        {{"/w/absent"}, "absent\\file ", 76, "a file where a directory should be"},
        {{"/w/x"}, "nowhere\\file ", 76, "no such directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new file system for each row, because entries left by an earlier row would sit in the
        // same "/w" and could act as further twins.
        testing::FakeFileSystem files;
        for (const auto& path : c.files)
            files.add_file(path);
        files.set_current_directory("/w");
        EXPECT_EQ(failure_number_of([&] { find_host_path(files, parse_file_name(c.name)); }), c.number);
    }
}

TEST(FileName, ReportsADirectoryThatCannotBeReadAsItsFailure)
{
    testing::FakeFileSystem files;
    files.add_file("/w/f");
    files.set_current_directory("/w");
    // The file "f" exists, so a directory that cannot be listed must not be taken for an empty
    // one, which would report the name as missing without any failure. The 75 also shows that the
    // error keeps its own meaning and does not become the 76 of an absent directory.
    files.fail_call(testing::FakeOperation::for_each_entry, 1, FileError::access_denied);
    EXPECT_EQ(failure_number_of([&] { find_host_path(files, parse_file_name("f ")); }), 75);
}

} // namespace
} // namespace vrlx
