// The legacy tools' screen around the rewrite: the refusal of a journal that is not the
// run's, the notice block, the busy line, the progress glyphs, and the end of the line.
#pragma once

#include "ciphers/run_kind.h"
#include "engine/file_rewrite.h"
#include "legacy/progress_glyphs.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vrlx {

class BlockFile;
class Console;
class PenList;
class StretchTransform;
struct FoundFile;
struct Platform;

// 128 + 15, as a shell reports a run that SIGTERM ended: the run stopped at the request, and
// the same command line finishes it.
inline constexpr int kExitInterrupted = 143;

// What the legacy tools show of a rewrite, as they showed it pass after pass.
class LegacyScreen final : public RewriteObserver {
public:
    LegacyScreen(Console& console, std::string_view file_name, std::span<const std::string_view> notice_block,
                 int passes);

    void refused(const JournalRefusal& refusal) override;
    void started(std::uint64_t length) override;
    void bytes_done(std::uint64_t done) override;
    void stopped() override;
    void finished() override;
    // The legacy tools never had a journal, and their screen stays theirs: the README tells
    // of a run without one.
    void unjournalled() override {}
    // The end is shown already and the file is done, so the run ends as any finished run.
    void failed_after_end(const RunTimeFailure&) override {}

private:
    Console& m_console;
    std::string_view m_file_name;
    std::span<const std::string_view> m_notice_block;
    int m_passes;
    std::optional<ProgressGlyphs> m_glyphs;
};

// Rewrites `file`, which an existence check found under `file_name`, and no other, showing
// it on `console`; it is opened under file number 1 of `files`, which must be free, and stays
// open there after a failure. Gives the exit status of a run that was not refused:
// kExitNormal, or kExitInterrupted.
int rewrite_legacy_file(Console& console, BlockFile& files, Platform& platform, std::string_view file_name,
                        const FoundFile& file, RunKind kind, const PenList& pens,
                        std::span<const std::string_view> notice_block, StretchTransform& transform,
                        SweepSizes sizes = {});

} // namespace vrlx
