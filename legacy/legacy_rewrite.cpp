// The refusal's lines name the journal as it stands beside the file and what to do with it.
#include "legacy/legacy_rewrite.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/platform.h"
#include "engine/journal.h"
#include "legacy/build_identity.h"
#include "legacy/program_end.h"

#include <string>

namespace vrlx {

namespace {

constexpr std::string_view kInterrupted = "Interrupted. The same command line finishes the run.";
// The number the legacy tools opened the data file under: after a failure their end closes
// it with every other file, once the report is out.
constexpr int kDataFileNumber = 1;

} // namespace

LegacyScreen::LegacyScreen(Console& console, std::string_view file_name, std::span<const std::string_view> notice_block,
                           int passes)
    : m_console(console)
    , m_file_name(file_name)
    , m_notice_block(notice_block)
    , m_passes(passes)
{
}

void LegacyScreen::refused(JournalRefusal why, const Journal& journal)
{
    const std::string name = journal.shown_name();
    switch (why) {
    case JournalRefusal::other_run: {
        const auto& found = journal.latest();
        const std::string command = found.mode.empty() ? found.tool : found.tool + " " + found.mode;
        m_console.print_text("This file has an unfinished run of " + command + ", recorded in " + name, LineEnd::with);
        m_console.print_text("Finish it with that command and its pens, or delete the journal to give it up.",
                             LineEnd::with);
        break;
    }
    case JournalRefusal::other_file:
        m_console.print_text("The journal " + name + " does not fit this file: it changed after the run stopped.",
                             LineEnd::with);
        m_console.print_text("The run cannot be finished; delete the journal if the file is as it should be.",
                             LineEnd::with);
        break;
    case JournalRefusal::earlier_layout:
        m_console.print_text(name + " beside this file was left by an earlier version of the tools,", LineEnd::with);
        m_console.print_text("which this one does not read: finish the run with that version, or delete the journal.",
                             LineEnd::with);
        break;
    case JournalRefusal::unusable:
        m_console.print_text(name + " beside this file cannot be read as a journal.", LineEnd::with);
        m_console.print_text("Delete it or move it away to work on this file.", LineEnd::with);
        break;
    case JournalRefusal::unreadable:
        m_console.print_text("Reading " + name + " beside this file failed; it may hold an unfinished run.",
                             LineEnd::with);
        m_console.print_text("Do not delete it: check the disk, then give the same command again.", LineEnd::with);
        break;
    case JournalRefusal::overtaken:
        m_console.print_text(
            "The journal " + name + " is behind this file, which was rewritten past its latest record:", LineEnd::with);
        m_console.print_text("an older or damaged journal cannot finish the run, and the file may be part rewritten.",
                             LineEnd::with);
        break;
    case JournalRefusal::untrusted:
        if (journal.writable_by_others()) {
            m_console.print_text("The journal " + name + " may be written by other users, so it is not trusted.",
                                 LineEnd::with);
            m_console.print_text("Check it, and delete it if its run is not to be finished; it belongs to " +
                                     journal.owner_name() + ".",
                                 LineEnd::with);
            break;
        }
        m_console.print_text("The journal " + name + " belongs to " + journal.owner_name() +
                                 ", not to this file's owner or to you.",
                             LineEnd::with);
        m_console.print_text("Its owner or root can finish the run it records, or delete it to give the run up.",
                             LineEnd::with);
        break;
    case JournalRefusal::damaged: {
        const char* why = journal.window_incomplete()
                              ? " is damaged: records before its latest are missing, so where the run stood is unknown."
                              : " is damaged: it holds no usable record, but a run may have begun.";
        m_console.print_text("The journal " + name + why, LineEnd::with);
        m_console.print_text("The file may be part rewritten; delete the journal only if the file is as it should be.",
                             LineEnd::with);
        break;
    }
    case JournalRefusal::unbound:
        m_console.print_text("This file has other names (hard links), and its file system keeps no extended attributes",
                             LineEnd::with);
        m_console.print_text("to lead a run through them to the journal; rewrite a copy with one name instead.",
                             LineEnd::with);
        break;
    case JournalRefusal::copied:
        m_console.print_text("This file is a copy made during the unfinished run recorded in " + name + ",",
                             LineEnd::with);
        m_console.print_text("so it may be part rewritten. Finish the run on the original and copy it again.",
                             LineEnd::with);
        break;
    }
}

void LegacyScreen::started(std::uint64_t length)
{
    print_lines(m_console, m_notice_block);
    m_console.print_text("Busy flipping bits in file ", LineEnd::without);
    m_console.print_text(m_file_name, LineEnd::without);
    m_console.print_glyph(kProgressStartGlyph);
    m_glyphs.emplace(m_console, length, m_passes);
}

void LegacyScreen::bytes_done(std::uint64_t done)
{
    m_glyphs->show_done(done);
}

void LegacyScreen::stopped()
{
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
