// The refusal's lines name the journal as it stands beside the file and what to do with it.
#include "legacy/legacy_rewrite.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/platform.h"
#include "engine/journal_refusal.h"
#include "legacy/build_identity.h"
#include "legacy/program_end.h"

#include <array>
#include <string>

namespace vrlx {

namespace {

constexpr std::string_view kInterrupted = "Interrupted. The same command line finishes the run.";
// The number the legacy tools opened the data file under: after a failure their end closes
// it with every other file, once the report is out.
constexpr int kDataFileNumber = 1;

// Each refusal in two lines: what was found, and what to do, though a sentence may run on.
using RefusalLines = std::array<std::string_view, 2>;
constexpr RefusalWords<RefusalLines> kRefusalLines{{
    {JournalFinding::unusable,
     {"{journal} beside this file cannot be read as a journal.", "Delete it or move it away to work on this file."}},
    {JournalFinding::unreadable,
     {"Reading {journal} beside this file failed; it may hold an unfinished run.",
      "Do not delete it: check the disk, then give the same command again."}},
    {JournalFinding::foreign_owner,
     {"The journal {journal} belongs to {owner}, not to this file's owner or to you.",
      "Its owner or root can finish the run it records, or delete it to give the run up."}},
    {JournalFinding::writable_by_others,
     {"The journal {journal} may be written by other users, so it is not trusted.",
      "Check it, and delete it if its run is not to be finished; it belongs to {owner}."}},
    {JournalFinding::damaged,
     {"The journal {journal} is damaged: it holds no usable record, but a run may have begun.",
      "The file may be part rewritten; delete the journal only if the file is as it should be."}},
    {JournalFinding::missing_records,
     {"The journal {journal} is damaged: records before its latest are missing, so where the run stood is unknown.",
      "The file may be part rewritten; delete the journal only if the file is as it should be."}},
    {JournalFinding::earlier_layout,
     {"{journal} beside this file was left by an earlier version of the tools,",
      "which this one does not read: finish the run with that version, or delete the journal."}},
    {JournalFinding::copied,
     {"This file is a copy made during the unfinished run recorded in {journal},",
      "so it may be part rewritten. Finish the run on the original and copy it again."}},
    {JournalFinding::other_run,
     {"This file has an unfinished run of {command}, recorded in {journal}",
      "Finish it with that command and its pens, or delete the journal to give it up."}},
    {JournalFinding::other_file,
     {"The journal {journal} does not fit this file: it changed after the run stopped.",
      "The run cannot be finished; delete the journal if the file is as it should be."}},
    {JournalFinding::overtaken,
     {"The journal {journal} is behind this file, which was rewritten past its latest record:",
      "an older or damaged journal cannot finish the run, and the file may be part rewritten."}},
    {JournalFinding::unbound,
     {"This file has other names (hard links), and its file system keeps no extended attributes",
      "to lead a run through them to the journal; rewrite a copy with one name instead."}},
}};
static_assert(every_refusal_in_order(kRefusalLines));

} // namespace

// The name and the notice lines are kept as views, not copies, so the caller's storage must
// outlive the screen.
LegacyScreen::LegacyScreen(Console& console, std::string_view file_name, std::span<const std::string_view> notice_block,
                           int passes)
    : m_console(console)
    , m_file_name(file_name)
    , m_notice_block(notice_block)
    , m_passes(passes)
{
}

void LegacyScreen::refused(const JournalRefusal& refusal)
{
    const std::string command =
        refusal.recorded_mode.empty() ? refusal.recorded_tool : refusal.recorded_tool + " " + refusal.recorded_mode;
    for (const std::string_view line : words_for(kRefusalLines, refusal.finding))
        m_console.print_text(refusal_text(line, refusal, command), LineEnd::with);
}

void LegacyScreen::started(std::uint64_t length)
{
    print_lines(m_console, m_notice_block);
    // Name and glyphs follow on this same line, so no line end is printed until stopped or
    // finished.
    m_console.print_text("Busy flipping bits in file ", LineEnd::without);
    m_console.print_text(m_file_name, LineEnd::without);
    m_console.print_glyph(kProgressStartGlyph);
    m_glyphs.emplace(m_console, length, m_passes);
}

void LegacyScreen::bytes_done(std::uint64_t done)
{
    // Takes the total done so far, not an increment. With 1300 bytes and two passes, 0 shows one
    // glyph, 1024 brings pass 1 to its three (two blocks and the tail), and 1300 adds the three of
    // pass 2.
    m_glyphs->show_done(done);
}

void LegacyScreen::stopped()
{
    // Ends the glyph line first, so the message starts on a line of its own.
    m_console.print_text("", LineEnd::with);
    m_console.print_text(kInterrupted, LineEnd::with);
}

void LegacyScreen::finished()
{
    m_console.print_text(std::string(2, static_cast<char>(kProgressEndGlyph)), LineEnd::with);
    m_console.flush();
}

int rewrite_legacy_file(Console& console, BlockFile& files, Platform& platform, std::string_view file_name,
                        const FoundFile& file, RunKind kind, const PenList& pens,
                        std::span<const std::string_view> notice_block, StretchTransform& transform, SweepSizes sizes)
{
    LegacyScreen screen(console, file_name, notice_block, pens.count());
    files.reopen_binary(file, kDataFileNumber);
    DataFile data(files, kDataFileNumber);
    const SweepEnd end =
        rewrite_file(platform.file_system, data, kind, pens, transform, platform.interruption, screen, sizes);
    return end == SweepEnd::interrupted ? kExitInterrupted : kExitNormal;
}

} // namespace vrlx
