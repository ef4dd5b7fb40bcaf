// The legacy screen around the rewrite, over the in-memory file system: what a normal, a
// stopped and a failed run show, and each refusal's two lines before the failure report.
#include "legacy/legacy_rewrite.h"

#include "core/console/console.h"
#include "tests/legacy/legacy_run.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace vrlx {
namespace {

using namespace testing;

// With these sizes the data file is 5 * 4096 + 700 = 21180 bytes: five whole zones and a last one
// of 700. The short tail, which is no multiple of 512, keeps the end of the file in play in the
// tests that use it.
constexpr SweepSizes kSizes{.zone = 4096, .stretch = 1024};
constexpr std::size_t kZone = kSizes.zone;
constexpr std::size_t kLength = 5 * kZone + 700;

// regex_match has to cover the whole text, so nothing may follow the report. The message part
// takes letters, slashes and spaces alone; a message with a digit or a full stop would not match.
const std::regex kReport("\r\n[A-Za-z/ ]+ in module TEST at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");

// The small sizes make one run pass through several zones on a short file. The trailing space in
// the name belongs to the expected output, where the glyphs follow it directly.
EngineCommand command_of(Cipher cipher, std::vector<float> pens)
{
    return {.cipher = cipher, .pens = std::move(pens), .name = "\\DATA.BIN ", .sizes = kSizes};
}

// The output up to a failure report, which must follow it.
void expect_report_after(const std::string& output, const std::string& before, const std::string& message)
{
    // Checked first because substr below throws when its start lies past the end. The assertion
    // leaves this helper and not the calling test, so the checks after the call still run.
    ASSERT_GE(output.size(), before.size()) << output;
    EXPECT_EQ(output.substr(0, before.size()), before);
    const std::string rest = output.substr(before.size());
    EXPECT_TRUE(std::regex_match(rest, kReport)) << rest;
    // The pattern accepts a report with another message too, so the wanted one is looked for
    // separately.
    EXPECT_NE(rest.find(message), std::string::npos) << rest;
}

// The busy line as it stands when a run breaks off: the byte 224, then the first `glyphs` entries
// of a one-pass run over kLength bytes. The count must not exceed what pass_glyphs returns, as the
// iterator range is not checked.
std::string busy_line_with_glyphs(std::size_t glyphs)
{
    std::vector<std::uint8_t> shown{224};
    const auto all = pass_glyphs(kLength, 1);
    shown.insert(shown.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(glyphs));
    return RedirectedLine().item("Busy flipping bits in file ").item("\\DATA.BIN ").glyphs(shown).bytes();
}

class LegacyRewriteTest : public ::testing::Test {
protected:
    LegacyRewriteTest() { disk.add_file(kDataPath, original); }

    // The seed is fixed, so each test starts from the same bytes. It stays const beside the disk's
    // copy, because the expected results are worked out from it after the file has been rewritten.
    const Bytes original = random_bytes<Bytes>(kLength, 7);
    FakeFileSystem disk;
};

TEST_F(LegacyRewriteTest, NormalRunShowsTheProgressLineOfEveryPass)
{
    const auto command = command_of(Cipher::text_encrypt, {3.5f, 12.0f});
    const LegacyRun run = run_legacy(disk, command);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, normal_output(command, kLength));
}

TEST(LegacyRewrite, ShowsTheGlyphsOfPassAfterPass)
{
    struct Case {
        std::size_t length;
        int passes;
    };
    const Case cases[] = {{0, 2}, {100, 1}, {512, 3}, {1000, 2}, {1024, 2}, {1537, 1}, {5000, 3}, {20 * 512, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        FakeFileSystem disk;
        disk.add_file(kDataPath, random_bytes<Bytes>(c.length, 5));
        const std::vector<float> pens(static_cast<std::size_t>(c.passes), 2.5f);
        auto command = command_of(Cipher::binary, pens);
        command.sizes = {.zone = 1024, .stretch = 512};
        const LegacyRun run = run_legacy(disk, command);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, normal_output(command, c.length));
    }
}

TEST_F(LegacyRewriteTest, StoppedRunSaysTheSameCommandLineFinishesIt)
{
    const auto command = command_of(Cipher::binary, {5.0f, 9.0f, 0.25f});
    InterruptionAfter stop(0);
    const LegacyRun stopped = run_legacy(disk, command, stop);
    EXPECT_EQ(stopped.status, kExitInterrupted);
    EXPECT_EQ(stopped.output,
              busy_line_with_glyphs(kZone / 512 + 1) + "\r\nInterrupted. The same command line finishes the run.\r\n");

    // The pens in another order finish it, showing what a normal run shows.
    const auto reordered = command_of(Cipher::binary, {0.25f, 5.0f, 9.0f});
    const LegacyRun finished = run_legacy(disk, reordered);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output, normal_output(reordered, kLength));
}

TEST_F(LegacyRewriteTest, RefusalShowsItsTwoLinesThenTheReportOfItsFailure)
{
    InterruptionAfter stop(0);
    ASSERT_EQ(run_legacy(disk, command_of(Cipher::text_encrypt, {4.0f, 6.0f}), stop).status, kExitInterrupted);
    const LegacyRun refused = run_legacy(disk, command_of(Cipher::binary, {4.0f, 6.0f}));
    EXPECT_EQ(refused.status, 70);
    expect_report_after(refused.output,
                        "This file has an unfinished run of VRLXT E, recorded in .DATA.BIN.vrlx-journal\r\n"
                        "Finish it with that command and its pens, or delete the journal to give it up.\r\n",
                        "Permission denied");

    const auto reads = std::ranges::count_if(disk.calls(), [](const FakeCall& call) {
        return call.operation == FakeOperation::read && call.path == kJournalPath;
    });
    disk.fail_call(FakeOperation::read, static_cast<int>(reads) + 1, FileError::io, kJournalPath);
    const LegacyRun unread = run_legacy(disk, command_of(Cipher::text_encrypt, {4.0f, 6.0f}));
    EXPECT_EQ(unread.status, 57);
    expect_report_after(unread.output,
                        "Reading .DATA.BIN.vrlx-journal beside this file failed; it may hold an unfinished run.\r\n"
                        "Do not delete it: check the disk, then give the same command again.\r\n",
                        "Device I/O error");
}

TEST(LegacyScreen, TellsEachRefusalInTwoLines)
{
    struct Case {
        JournalFinding finding;
        const char* lines;
    };
    const Case cases[] = {
        {JournalFinding::unusable, ".DATA.BIN.vrlx-journal beside this file cannot be read as a journal.\r\n"
                                   "Delete it or move it away to work on this file.\r\n"},
        {JournalFinding::unreadable,
         "Reading .DATA.BIN.vrlx-journal beside this file failed; it may hold an unfinished run.\r\n"
         "Do not delete it: check the disk, then give the same command again.\r\n"},
        {JournalFinding::foreign_owner,
         "The journal .DATA.BIN.vrlx-journal belongs to root (user 0), not to this file's owner or to you.\r\n"
         "Its owner or root can finish the run it records, or delete it to give the run up.\r\n"},
        {JournalFinding::writable_by_others,
         "The journal .DATA.BIN.vrlx-journal may be written by other users, so it is not trusted.\r\n"
         "Check it, and delete it if its run is not to be finished; it belongs to root (user 0).\r\n"},
        {JournalFinding::damaged,
         "The journal .DATA.BIN.vrlx-journal is damaged: it holds no usable record, but a run may have begun.\r\n"
         "The file may be part rewritten; delete the journal only if the file is as it should be.\r\n"},
        {JournalFinding::missing_records,
         "The journal .DATA.BIN.vrlx-journal is damaged: records before its latest are missing, so where the run "
         "stood is unknown.\r\n"
         "The file may be part rewritten; delete the journal only if the file is as it should be.\r\n"},
        {JournalFinding::earlier_layout,
         ".DATA.BIN.vrlx-journal beside this file was left by an earlier version of the tools,\r\n"
         "which this one does not read: finish the run with that version, or delete the journal.\r\n"},
        {JournalFinding::copied,
         "This file is a copy made during the unfinished run recorded in .DATA.BIN.vrlx-journal,\r\n"
         "so it may be part rewritten. Finish the run on the original and copy it again.\r\n"},
        {JournalFinding::other_run,
         "This file has an unfinished run of VRLXT E, recorded in .DATA.BIN.vrlx-journal\r\n"
         "Finish it with that command and its pens, or delete the journal to give it up.\r\n"},
        {JournalFinding::other_file,
         "The journal .DATA.BIN.vrlx-journal does not fit this file: it changed after the run stopped.\r\n"
         "The run cannot be finished; delete the journal if the file is as it should be.\r\n"},
        {JournalFinding::overtaken,
         "The journal .DATA.BIN.vrlx-journal is behind this file, which was rewritten past its latest record:\r\n"
         "an older or damaged journal cannot finish the run, and the file may be part rewritten.\r\n"},
        {JournalFinding::unbound,
         "This file has other names (hard links), and its file system keeps no extended attributes\r\n"
         "to lead a run through them to the journal; rewrite a copy with one name instead.\r\n"},
    };
    static_assert(std::size(cases) == kRefusalCount);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        FakeTerminal terminal;
        {
            Console console(terminal);
            LegacyScreen screen(console, "\\DATA.BIN ", {}, 1);
            screen.refused({.finding = c.finding,
                            .journal = ".DATA.BIN.vrlx-journal",
                            .failure = 70,
                            .recorded_tool = "VRLXT",
                            .recorded_mode = "E",
                            .owner = "root (user 0)"});
            console.flush();
        }
        EXPECT_EQ(terminal.output, c.lines);
    }
}

TEST_F(LegacyRewriteTest, RunWithoutAJournalShowsWhatAnyRunShows)
{
    disk.refuse_entries("/");
    const auto command = command_of(Cipher::text_encrypt, {5.0f, 8.0f});
    const LegacyRun run = run_legacy(disk, command);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, normal_output(command, kLength));
}

TEST_F(LegacyRewriteTest, FailurePartWayShowsItsReportAndNotTheEnd)
{
    disk.fail_call(FakeOperation::write, 3, FileError::io, kDataPath);
    const LegacyRun failed = run_legacy(disk, command_of(Cipher::text_decrypt, {2.0f}));
    EXPECT_EQ(failed.status, 57);
    EXPECT_NE(failed.output.find("Device I/O error in module TEST"), std::string::npos) << failed.output;
    EXPECT_EQ(failed.output.find("\xEA\xEA"), std::string::npos);
}

TEST_F(LegacyRewriteTest, FailureInTheFirstBlockShowsOneGlyph)
{
    struct Case {
        FakeOperation operation;
        const char* message;
    };
    const Case cases[] = {
        {FakeOperation::read, "Device I/O error"},
        {FakeOperation::write, "Device I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FakeFileSystem fresh;
        fresh.add_file(kDataPath, random_bytes<Bytes>(3 << 20, 3));
        fresh.fail_call(c.operation, 1, FileError::io, kDataPath);
        auto command = command_of(Cipher::binary, {5.0f});
        command.sizes = SweepSizes{};
        const LegacyRun run = run_legacy(fresh, command);
        EXPECT_EQ(run.status, 57);
        expect_report_after(run.output, "Busy flipping bits in file \\DATA.BIN \xE0\x18", c.message);
    }
}

TEST_F(LegacyRewriteTest, ReadOnlyFileShowsItsReportAfterTheFirstGlyph)
{
    FakeFileSystem fresh;
    fresh.add_file(kDataPath, original, FakePermission::read_only);
    const LegacyRun run = run_legacy(fresh, command_of(Cipher::binary, {5.0f}));
    EXPECT_EQ(run.status, 75);
    expect_report_after(run.output, "Busy flipping bits in file \\DATA.BIN \xE0\x18", "Path/File access error");
}

} // namespace
} // namespace vrlx
