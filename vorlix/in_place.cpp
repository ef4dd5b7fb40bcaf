// The journal records the run as the legacy tool of the format would: VRLX for the binary
// format both ways (encrypt and decrypt are one operation there), VRLXT E or D for the text
// format. So a run stopped under vorlix or under the legacy tool is finished by either, with
// the same pens, and refused to any other command line.
#include "vorlix/in_place.h"

#include "core/files/data_file.h"
#include "core/files/full_transfer.h"
#include "core/platform/file_system.h"
#include "core/platform/standard_streams.h"
#include "engine/file_rewrite.h"
#include "engine/journal_refusal.h"
#include "vorlix/progress_bar.h"
#include "vorlix/vorlix_failure.h"

namespace vrlx {

namespace {

// Each refusal on one line after the file's name: what was found; what to do.
struct RefusalMessage {
    std::string_view happened;
    std::string_view to_do;
};
constexpr RefusalWords<RefusalMessage> kRefusalMessages{{
    {JournalFinding::unusable, {"{journal} beside it cannot be read as a journal", "delete it or move it away"}},
    {JournalFinding::unreadable,
     {"reading {journal} beside it failed",
      "it may hold an unfinished run, so do not delete it: check the disk, then give the same command again"}},
    {JournalFinding::foreign_owner,
     {"the journal {journal} belongs to {owner}, not to this file's owner or to you",
      "its owner or root can finish the run it records, or delete it to give the run up"}},
    {JournalFinding::writable_by_others,
     {"the journal {journal} may be written by other users, so it is not trusted",
      "check it, and delete it if its run is not to be finished (it belongs to {owner})"}},
    {JournalFinding::damaged,
     {"the journal {journal} is damaged: it holds no usable record, but a run may have begun, so the file may be "
      "part rewritten",
      "delete it only if the file is as it should be"}},
    {JournalFinding::missing_records,
     {"the journal {journal} is damaged: records before its latest are missing, so where the run stood is unknown "
      "and the file may be part rewritten",
      "delete it only if the file is as it should be"}},
    {JournalFinding::earlier_layout,
     {"{journal} beside it was left by an earlier version of the tools, which this one does not read",
      "finish the run with that version, or delete {journal} to give it up"}},
    {JournalFinding::copied,
     {"is a copy made during the unfinished run recorded in {journal}, so it may be part rewritten",
      "finish the run on the original and copy it again"}},
    {JournalFinding::other_run,
     {"has an unfinished run of {command}, recorded in {journal}",
      "finish it with that command and its pens, or delete {journal} to give it up"}},
    {JournalFinding::other_file,
     {"the journal {journal} does not fit this file, which changed after the run stopped",
      "the run cannot be finished: delete {journal} if the file is as it should be"}},
    // Nothing the user does finishes the run.
    {JournalFinding::overtaken,
     {"the journal {journal} is behind this file, which was rewritten past its latest record: an older or damaged "
      "journal cannot finish the run, and the file may be part rewritten",
      ""}},
    {JournalFinding::unbound,
     {"has other names (hard links), and its file system keeps no extended attributes to lead a run through them to "
      "the journal",
      "rewrite a copy with one name instead"}},
}};
static_assert(every_refusal_in_order(kRefusalMessages));

// The command lines that finish the run a journal records, in both programs' words.
std::string commands_finishing(const std::string& tool, const std::string& mode)
{
    const std::optional<RunKind> kind = run_kind_from_words(tool, mode);
    if (!kind)
        return tool + " " + mode;
    if (kind->format == CipherFormat::binary)
        return "VRLX (or vorlix encrypt --in-place)";
    if (kind->direction == Direction::encrypt)
        return "VRLXT E (or vorlix encrypt --text --in-place)";
    return "VRLXT D (or vorlix decrypt --text --in-place)";
}

// The journal takes its directory from the part of the path before the last '/'.
std::string with_directory(const std::string& path)
{
    // A bare name such as data.bin becomes ./data.bin, while dir/data.bin and /data.bin already
    // hold a '/' and stay as they are.
    return path.find('/') == std::string::npos ? "./" + path : path;
}

constexpr std::size_t kReadBackPiece = std::size_t{1} << 20;

// The bar counts the bytes of the sweep, which does every pass at once, so it moves evenly
// whatever the number of pens.
class InPlaceProgress final : public RewriteObserver {
public:
    InPlaceProgress(FileSystem& file_system, DataFile& data, ProgressBar& progress, StandardStreams& streams,
                    const std::string& path, const RewrittenReader& read_back)
        : m_file_system(file_system)
        , m_data(data)
        , m_progress(progress)
        , m_streams(streams)
        , m_path(path)
        , m_read_back(read_back)
    {
    }

    void refused(const JournalRefusal& refusal) override
    {
        const RefusalMessage& words = words_for(kRefusalMessages, refusal.finding);
        const std::string command = commands_finishing(refusal.recorded_tool, refusal.recorded_mode);
        std::string text = refusal_text(words.happened, refusal, command);
        if (!words.to_do.empty())
            text += "; " + refusal_text(words.to_do, refusal, command);
        throw VorlixFailure(refusal.failure, m_path, text);
    }
    void started(std::uint64_t length) override { m_progress.start(m_path, length); }
    void bytes_done(std::uint64_t done) override
    {
        if (done > m_done)
            m_progress.advance(done - m_done);
        m_done = done;
    }
    void stopped() override {}
    // The file is still open and locked by the rewrite, and its journal still stands: a kill
    // during this read leaves a run the same command ends.
    void finished() override
    {
        m_progress.finish();
        if (!m_read_back)
            return;
        std::vector<std::uint8_t> piece(kReadBackPiece);
        for (std::int64_t offset = 0;; offset += static_cast<std::int64_t>(piece.size())) {
            const TransferResult read = read_fully(m_file_system, m_data.host_handle(), offset, piece);
            if (read.error != FileError::none) {
                tell_done("but reading it back, to judge the result, failed (" +
                          std::string(file_error_text(read.error)) + "), so it was not judged");
                return;
            }
            const auto count = static_cast<std::size_t>(read.count);
            if (count == 0 || !m_read_back({piece.data(), count}) || count < piece.size())
                break;
        }
        m_read_through = true;
    }
    void unjournalled() override
    {
        m_streams.write_error("vorlix: " + m_path +
                              ": its directory takes no journal (not writable), so this run is not crash safe: "
                              "stopped part way, the file is left part rewritten and nothing can finish it\n");
    }
    void failed_after_end(const RunTimeFailure& failure) override
    {
        tell_done("but removing its journal failed (" + std::string(failure.message()) +
                  "); if the journal is still there, or comes back after a crash, the same command removes it "
                  "without changing the file");
    }

    bool read_through() const { return m_read_through; }

private:
    void tell_done(const std::string& after) { m_streams.write_error("vorlix: " + m_path + ": done, " + after + "\n"); }

    FileSystem& m_file_system;
    DataFile& m_data;
    ProgressBar& m_progress;
    StandardStreams& m_streams;
    const std::string& m_path;
    const RewrittenReader& m_read_back;
    bool m_read_through = false;
    std::uint64_t m_done = 0;
};

} // namespace

// Tries what the rewrite will need, an open for reading and writing, the lock and the status, so
// that a file that cannot be rewritten is refused early. It hands back a path and an identity, not
// an open handle.
FoundFile check_rewritable(FileSystem& file_system, const std::string& path)
{
    const auto opened = open_fully(file_system, path, {.access = FileAccess::read_write});
    if (opened.error != FileError::none)
        throw file_failure(path, opened.error, FileOperation::open_binary, "cannot be rewritten");
    const auto locked = lock_fully(file_system, opened.handle);
    const auto status = file_system.status(opened.handle);
    // Closed before any of the results is judged, so that none of the throws below leaves the
    // handle open.
    file_system.close(opened.handle);
    // A lock held elsewhere gets its own message, because the remedy is to wait for the other run;
    // other lock errors are reported as failures of the file.
    if (locked == FileError::locked_elsewhere)
        throw VorlixFailure(kFailurePermissionDenied, path, "is being rewritten by another run");
    // The rewrite takes the lock again, and would fail on it the same way.
    if (locked != FileError::none)
        throw file_failure(path, locked, FileOperation::open_binary, "cannot be rewritten");
    if (status.error != FileError::none)
        throw file_failure(path, status.error, FileOperation::open_binary, "cannot be rewritten");
    // The identity comes from the status of the handle that was opened and locked, not from a
    // second look at the path, which could by then lead to another file.
    return {.host_path = with_directory(path), .identity = {.device = status.device, .inode = status.inode}};
}

bool rewrite_in_place(FileSystem& file_system, const FoundFile& file, const std::string& path, const PenList& pens,
                      RunKind kind, ProgressBar& progress, StandardStreams& streams, Interruption& termination,
                      const RewrittenReader& read_back, SweepSizes sizes)
{
    try {
        const auto transform = make_stretch_transform(kind, pens);
        DataFile data(file_system, file);
        InPlaceProgress observer(file_system, data, progress, streams, path, read_back);
        if (rewrite_file(file_system, data, kind, pens, *transform, termination, observer, sizes) ==
            SweepEnd::interrupted)
            throw VorlixFailure(kFailureInterrupted, path, "interrupted; run the same command again to finish",
                                FailureKind::interrupted);
        return observer.read_through();
    } catch (const VorlixFailure&) {
        throw;
    } catch (const RunTimeFailure& failure) {
        throw VorlixFailure(failure.number(), path, std::string(failure.message()));
    }
}

} // namespace vrlx
