// A stream of any length goes through in fixed pieces: the stretch transform takes each
// piece with the key index it starts at, so memory does not grow with the file.
//
// Several inputs are a batch, as a compressor's: one that fails is reported and the rest go
// on; the run then fails, naming the inputs done and those not, so that the next command
// can leave out what is done (in place, a second run would undo it in the binary format, so
// there each file is named done as it ends).
#include "vorlix/convert_command.h"

#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/output_files.h"
#include "core/platform/standard_streams.h"
#include "vorlix/atomic_file.h"
#include "vorlix/command_line.h"
#include "vorlix/direct_output.h"
#include "vorlix/in_place.h"
#include "vorlix/input_source.h"
#include "vorlix/output_names.h"
#include "vorlix/pen_source.h"
#include "vorlix/progress_bar.h"
#include "vorlix/result_check.h"
#include "vorlix/seven_bit_check.h"
#include "vorlix/standard_output_sink.h"
#include "vorlix/vorlix_failure.h"
#include "vorlix/vorlix_platform.h"

#include <memory>
#include <set>
#include <vector>

namespace vrlx {

namespace {

constexpr std::size_t kPieceSize = std::size_t{1} << 20;

enum class OutputKind { standard_output, new_file, existing_device, in_place };

struct Job {
    std::string input;
    OutputKind kind = OutputKind::standard_output;
    std::string output{}; // as named, for messages
    std::string target{}; // where the bytes go once links are followed
    std::optional<std::uint32_t> permissions{};
    std::pair<std::uint64_t, std::uint64_t> identity{}; // of the input, for in_place
    FoundFile checked{}; // in place: the file the rewrite must reach
};

bool same_file(const PathStatus& a, const PathStatus& b)
{
    return a.kind != PathKind::missing && b.kind != PathKind::missing && a.device == b.device && a.inode == b.inode;
}

// The input's own permissions, without set-user and set-group bits.
std::optional<std::uint32_t> input_permissions(OutputFiles& files, const std::string& input)
{
    if (input == kStandardInputArgument)
        return std::nullopt;
    return files.status(input).permissions & 0777;
}

void check_input(OutputFiles& files, const std::string& input)
{
    if (input == kStandardInputArgument)
        return;
    const auto status = files.status(input);
    if (status.error != FileError::none)
        throw file_failure(input, status.error, FileOperation::open_input);
    if (status.kind == PathKind::missing)
        throw file_failure(input, FileError::no_such_entry, FileOperation::open_input);
    if (status.kind == PathKind::directory)
        throw file_failure(input, FileError::is_a_directory, FileOperation::open_input);
    if (status.kind != PathKind::regular)
        throw VorlixFailure(kFailurePathFileAccess, input,
                            "not a regular file; give its contents on standard input as -");
}

// Where the result goes: a symbolic link is followed, so the new file takes the place of
// what it points to and the link stays; a device or FIFO is written as it is, through the
// name given, which also serves the links the kernel makes of /dev/stdout.
void place_output(OutputFiles& files, Job& job, Replacing replacing)
{
    const auto named = files.status(job.output);
    if (named.error == FileError::none && named.kind == PathKind::other) {
        job.kind = OutputKind::existing_device;
        return;
    }
    const auto resolved = files.resolve_links(job.output);
    if (resolved.error != FileError::none)
        throw file_failure(job.output, resolved.error, FileOperation::open_binary);
    job.target = resolved.path;
    const auto target = files.status(job.target);
    if (target.error != FileError::none)
        throw file_failure(job.output, target.error, FileOperation::open_binary);
    if (target.kind == PathKind::directory)
        throw file_failure(job.output, FileError::is_a_directory, FileOperation::open_binary);
    job.kind = OutputKind::new_file;
    const auto directory = files.status(directory_of(job.target));
    if (directory.kind != PathKind::directory)
        throw file_failure(job.output,
                           directory.kind == PathKind::missing ? FileError::no_such_entry : FileError::not_a_directory,
                           FileOperation::open_binary, "cannot create it");
    if (job.input != kStandardInputArgument && same_file(target, files.status(job.input)))
        throw VorlixFailure(kFailureFileAlreadyExists, job.output,
                            "is the input itself; use --in-place to rewrite a file in place");
    if (target.kind == PathKind::missing)
        return;
    if (replacing == Replacing::refused)
        throw VorlixFailure(kFailureFileAlreadyExists, job.output, "already exists; use --force to replace it");
    // Replacing a file never makes its contents readable by more people than could read it.
    job.permissions = target.permissions & job.permissions.value_or(0777);
}

std::string joined(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

// The input through the text format's check, before any pen is asked for. A file part
// rewritten in place holds the run's 8-bit bytes in its done part; the rewrite finishes it
// when the journal is this run's and refuses it otherwise.
void check_seven_bits(const std::string& input, Placement placement, VorlixPlatform& platform)
{
    const bool in_place = placement == Placement::in_place;
    InputSource source(input, platform.file_system, platform.streams, platform.interruption,
                       in_place ? UnfinishedRun::allowed : UnfinishedRun::refused);
    if (source.has_unfinished_run())
        return;
    SevenBitCheck check(input);
    std::vector<std::uint8_t> piece(kPieceSize);
    for (std::size_t count = source.read(piece); count > 0; count = source.read(piece))
        check.check({piece.data(), count});
}

void check_output_directory(const ConvertOptions& options, VorlixPlatform& platform)
{
    if (options.placement != Placement::output_directory)
        return;
    const auto status = platform.output_files.status(options.output);
    if (status.kind != PathKind::directory)
        throw file_failure(options.output,
                           status.kind == PathKind::missing ? FileError::no_such_entry : FileError::not_a_directory,
                           FileOperation::find_directory);
}

// Standard output or error writing into an input (`-o - F >> F`, `2>> F` in place) would put
// the result or the messages into the file being read or rewritten. Refused before any input
// is looked at; when it is standard error, with nothing said, since saying it writes there.
void refuse_streams_into_inputs(const ConvertOptions& options, VorlixPlatform& platform)
{
    const auto output = platform.streams.file_behind(StandardStream::output);
    const auto error = platform.streams.file_behind(StandardStream::error);
    for (const auto& input : options.inputs) {
        std::optional<FileIdentity> read = platform.streams.file_behind(StandardStream::input);
        if (input != kStandardInputArgument) {
            const auto status = platform.output_files.status(input);
            read = status.kind == PathKind::regular ? std::optional(FileIdentity{status.device, status.inode})
                                                    : std::nullopt;
        }
        if (!read)
            continue;
        if (read == error)
            throw VorlixFailure(kFailurePermissionDenied, input, "");
        if (read == output && options.placement == Placement::standard_output)
            throw VorlixFailure(
                kFailureFileAlreadyExists, "standard output",
                "writes into " + (input == kStandardInputArgument ? std::string("the file on standard input") : input) +
                    ", an input; give the result another place with -o");
    }
}

// An encrypted result is no text for a terminal, so it would be refused after the pens were
// typed: a binary one is noise, and the text format shifts small letters onto DEL (127) as
// well, which a terminal does not show, in all but the shortest texts.
void check_terminal(const ConvertOptions& options, VorlixPlatform& platform)
{
    if (options.placement != Placement::standard_output || options.direction != Direction::encrypt ||
        !platform.streams.is_terminal(StandardStream::output))
        return;
    throw VorlixFailure(kFailureRefusedOutput, "standard output",
                        options.format == CipherFormat::binary
                            ? "is a terminal, and an encrypted file is not text; use -o FILE or redirect it"
                            : "is a terminal, and encrypted text holds DEL (127), which a terminal does not "
                              "show; use -o FILE or redirect it");
}

class Planner {
public:
    Planner(const ConvertOptions& options, VorlixPlatform& platform) : m_options(options), m_platform(platform) {}

    Job plan(const std::string& input)
    {
        Job job{.input = input};
        check_input(m_platform.output_files, input);
        job.permissions = input_permissions(m_platform.output_files, input);
        if (m_options.format == CipherFormat::text && m_options.eighth_bit == EighthBit::refused &&
            input != kStandardInputArgument)
            check_seven_bits(input, m_options.placement, m_platform);
        if (m_options.placement == Placement::in_place) {
            job.kind = OutputKind::in_place;
            // Opening the file here first gives the host's own words for a file that cannot
            // be rewritten, and sees a run that is rewriting it already.
            job.checked = check_rewritable(m_platform.file_system, input);
            const auto status = m_platform.output_files.status(input);
            job.identity = {status.device, status.inode};
            return job;
        }
        if (m_options.placement == Placement::output_file)
            job.output = m_options.output;
        else if (m_options.placement == Placement::output_directory)
            job.output = joined(m_options.output, output_name(name_of(input), m_options.direction, m_options.suffix));
        if (job.output.empty())
            return job;
        place_output(m_platform.output_files, job, m_options.replacing);
        return job;
    }

private:
    const ConvertOptions& m_options;
    VorlixPlatform& m_platform;
};

// A command line that names one file twice is refused whole: no order of the work would
// be what was meant.
void refuse_duplicates(const std::vector<Job>& jobs)
{
    std::set<std::string> outputs;
    std::set<std::pair<std::uint64_t, std::uint64_t>> rewritten;
    for (const auto& job : jobs) {
        // Twice in place would be every pass twice: in the binary format no change at all.
        if (job.kind == OutputKind::in_place && !rewritten.insert(job.identity).second)
            throw VorlixFailure(kFailureFileAlreadyExists, job.input, "is named twice; it would be rewritten twice");
        if (job.kind == OutputKind::new_file && !outputs.insert(job.target).second)
            throw VorlixFailure(kFailureFileAlreadyExists, job.output, "would be written twice, from two inputs");
    }
}

std::unique_ptr<OutputSink> sink_for(const Job& job, const ConvertOptions& options, VorlixPlatform& platform)
{
    switch (job.kind) {
    case OutputKind::new_file:
        return std::make_unique<AtomicFile>(platform.output_files, job.target, options.replacing, job.permissions);
    case OutputKind::existing_device:
        return std::make_unique<DirectOutput>(platform.output_files, job.output, platform.interruption);
    case OutputKind::standard_output:
    case OutputKind::in_place:
        break;
    }
    return std::make_unique<StandardOutputSink>(platform.streams, platform.interruption);
}

VorlixFailure looks_wrong(const std::string& name, OutputKind kind, const ResultVerdict& verdict)
{
    std::string detail = verdict_text(verdict);
    if (kind == OutputKind::in_place)
        detail += ". The file was rewritten all the same; encrypt --in-place with the same pens gives it back.";
    else if (kind == OutputKind::standard_output || kind == OutputKind::existing_device)
        detail += verdict.look == ResultLook::checksum_failed ? ". It was written out all the same, as it came." : "";
    return VorlixFailure(kFailureLooksWrong, name, detail);
}

// Judges a decrypted result: with --check a failure before anything of the result is out
// where its start tells, else before it is kept; without, a hint once it is complete (a run
// that fails needs none).
class ResultJudge {
public:
    ResultJudge(const ConvertOptions& options, const PenList& pens, StandardStreams& streams)
        : m_options(options)
        , m_pens(pens)
        , m_streams(streams)
    {
    }

    std::optional<ResultCheck> begin() const
    {
        if (m_options.direction != Direction::decrypt)
            return std::nullopt;
        return std::optional<ResultCheck>(std::in_place, m_options.format, m_pens);
    }
    void judge_start(const std::string& name, OutputKind kind, const ResultCheck& check) const
    {
        if (const auto wrong = check.wrong_already(); wrong && m_options.checking == ResultChecking::required)
            throw looks_wrong(name, kind, *wrong);
    }
    ResultVerdict judge_end(const std::string& name, OutputKind kind, ResultCheck& check) const
    {
        ResultVerdict verdict = check.finish();
        if (!is_right(verdict) && m_options.checking == ResultChecking::required)
            throw looks_wrong(name, kind, verdict);
        return verdict;
    }
    // A wrong result is told of; with --check, also how a right one was found right.
    void tell(const std::string& name, OutputKind kind, const ResultVerdict& verdict)
    {
        if (!is_right(verdict))
            m_streams.write_error("vorlix: " + failure_text(looks_wrong(name, kind, verdict)) + "\n");
        else if (m_options.checking == ResultChecking::required && m_options.quietness != Quietness::quiet)
            m_streams.write_error("vorlix: " + name + ": " + verdict_text(verdict) + "\n");
    }

private:
    const ConvertOptions& m_options;
    const PenList& m_pens;
    StandardStreams& m_streams;
};

void convert_stream(InputSource& input, OutputSink& sink, StretchTransform& transform, ProgressBar& progress,
                    const ConvertOptions& options, ResultJudge& judge, OutputKind kind)
{
    std::vector<std::uint8_t> piece(kPieceSize);
    std::uint64_t key_index = 0;
    std::optional<SevenBitCheck> seven_bits;
    if (options.format == CipherFormat::text && options.eighth_bit == EighthBit::refused)
        seven_bits.emplace(input.name());
    progress.start(input.name(), input.size());
    auto check = judge.begin();
    for (bool first = true;; first = false) {
        const std::size_t count = input.read(piece);
        if (count == 0)
            break;
        const std::span<std::uint8_t> bytes(piece.data(), count);
        if (seven_bits)
            seven_bits->check(bytes);
        key_index = transform.transform(bytes, key_index);
        if (check) {
            check->feed(bytes);
            if (first)
                judge.judge_start(input.name(), kind, *check);
        }
        sink.write(bytes);
        progress.advance(count);
    }
    progress.finish();
    std::optional<ResultVerdict> verdict;
    if (check)
        verdict = judge.judge_end(input.name(), kind, *check);
    sink.finish();
    if (verdict)
        judge.tell(input.name(), kind, *verdict);
}

// Only SIGTERM stops a rewrite once begun, where its journal lets the same command finish
// it; the other signals let it run to its end.
void run_job(const Job& job, const ConvertOptions& options, const PenList& pens, StretchTransform& transform,
             ProgressBar& progress, ResultJudge& judge, VorlixPlatform& platform)
{
    if (platform.interruption.requested())
        throw VorlixFailure(kFailureInterrupted, job.input, "interrupted before it was begun");
    if (job.kind == OutputKind::in_place) {
        // The result is read back before the rewrite lets go of the file (whole where a checksum
        // covers it): the file is done by then, and nothing after it may make it look otherwise,
        // since a rerun would undo it.
        auto check = judge.begin();
        RewrittenReader read_back;
        if (check)
            read_back = [&check](std::span<const std::uint8_t> bytes) {
                check->feed(bytes);
                return check->checks_the_whole();
            };
        const bool read =
            rewrite_in_place(platform.file_system, job.checked, job.input, pens, {options.format, options.direction},
                             progress, platform.streams, platform.termination, read_back,
                             platform.threaded_sweep ? threaded_sweep_sizes(platform.worker_count) : SweepSizes{});
        if (check && read)
            judge.tell(job.input, OutputKind::in_place, judge.judge_end(job.input, OutputKind::in_place, *check));
        return;
    }
    InputSource input(job.input, platform.file_system, platform.streams, platform.interruption);
    const auto sink = sink_for(job, options, platform);
    convert_stream(input, *sink, transform, progress, options, judge, job.kind);
}

// Each directory that new files go into, once: a run killed there before left its hidden
// temporary file, which may hold a decrypted result.
void remove_leftovers_of(const std::vector<Job>& jobs, VorlixPlatform& platform)
{
    std::set<std::string> directories;
    for (const auto& job : jobs) {
        if (job.kind != OutputKind::new_file || !directories.insert(directory_of(job.target)).second)
            continue;
        for (const auto& removed :
             remove_leftovers(platform.file_system, platform.output_files, directory_of(job.target)))
            platform.streams.write_error("vorlix: " + removed +
                                         ": removed, the unfinished output of a run that was stopped\n");
    }
}

// A failure that ends the whole run rather than one input: a stop asked for, or a reader
// of standard output gone.
bool ends_the_run(const RunTimeFailure& failure)
{
    const auto* vorlix_failure = dynamic_cast<const VorlixFailure*>(&failure);
    return vorlix_failure != nullptr &&
           (vorlix_failure->kind() != FailureKind::run || vorlix_failure->number() == kFailureInterrupted ||
            vorlix_failure->detail().empty());
}

// A stopped rewrite in a batch: the same command line would rewrite the inputs done once more.
std::string batch_failure_text(const RunTimeFailure& failure, const ConvertOptions& options)
{
    const auto& stopped = dynamic_cast<const VorlixFailure&>(failure);
    if (options.placement != Placement::in_place || stopped.kind() != FailureKind::interrupted)
        return failure_text(failure);
    return failure_text(VorlixFailure(stopped.number(), stopped.subject(),
                                      "interrupted; to finish, run the command again with only the inputs not done",
                                      stopped.kind()));
}

class Batch {
public:
    Batch(const ConvertOptions& options, StandardStreams& streams) : m_options(options), m_streams(streams) {}

    void failed(const std::string& input, const RunTimeFailure& failure)
    {
        if (const std::string text = failure_text(failure); !text.empty())
            m_streams.write_error("vorlix: " + text + "\n");
        m_failed.insert(input);
    }
    // In place, said as each file ends: a batch killed part way has told what a rerun of it
    // would undo.
    void done(const std::string& input)
    {
        m_done.insert(input);
        if (told_as_done())
            m_streams.write_error(std::string(kDoneInPlace) + input + "\n");
    }
    // Rewritten in place before --check found it wrong: neither to rerun with other pens nor done.
    void rewritten_wrong(const std::string& input, const RunTimeFailure& failure)
    {
        failed(input, failure);
        m_rewritten_wrong.insert(input);
    }
    bool any_failed() const { return !m_failed.empty(); }

    // After a failure among several inputs: each input, done or not, in the order given.
    void summarise() const
    {
        if (m_options.inputs.size() < 2)
            return;
        for (const auto& input : m_options.inputs) {
            if (m_done.contains(input) && told_as_done())
                continue;
            const std::string line = m_done.contains(input)              ? "vorlix: done: "
                                     : m_rewritten_wrong.contains(input) ? "vorlix: rewritten, but looks wrong: "
                                                                         : "vorlix: not done: ";
            m_streams.write_error(line + input + "\n");
        }
    }

private:
    static constexpr std::string_view kDoneInPlace = "vorlix: done, leave it out of a rerun: ";

    bool told_as_done() const { return m_options.placement == Placement::in_place && m_options.inputs.size() > 1; }

    const ConvertOptions& m_options;
    StandardStreams& m_streams;
    std::set<std::string> m_done;
    std::set<std::string> m_failed;
    std::set<std::string> m_rewritten_wrong;
};

// Before anything of the run: what the command line gives as inputs must be files, and
// several of them need a place for each result.
void check_inputs(const ConvertOptions& options, OutputFiles& files)
{
    const std::string name = options.direction == Direction::encrypt ? "encrypt" : "decrypt";
    // The word is not repeated: it may be the secret.
    for (const auto& input : options.inputs) {
        if (reads_as_a_pen(input) && files.status(input).kind == PathKind::missing)
            throw usage_failure(name, "an INPUT names no file and reads as a pen, but pens are never arguments, "
                                      "where every user of the machine could read them: type them when asked, "
                                      "or give them with --pen-file FILE (- for standard input) or --pen-fd N");
    }
    if (options.inputs.size() > 1 && options.placement != Placement::in_place &&
        options.placement != Placement::output_directory)
        throw usage_failure(name, "several inputs need --in-place or --output-dir");
}

} // namespace

void run_convert(const ConvertOptions& options, VorlixPlatform& platform)
{
    check_inputs(options, platform.output_files);
    refuse_streams_into_inputs(options, platform);
    check_output_directory(options, platform);
    check_terminal(options, platform);
    Batch batch(options, platform.streams);
    Planner planner(options, platform);
    std::vector<Job> jobs;
    for (const auto& input : options.inputs) {
        try {
            jobs.push_back(planner.plan(input));
        } catch (const RunTimeFailure& failure) {
            if (ends_the_run(failure))
                throw;
            batch.failed(input, failure);
        }
    }
    refuse_duplicates(jobs);
    if (jobs.empty()) {
        batch.summarise();
        throw VorlixFailure(kFailureSomeInputs, "", "");
    }

    const PenRequest request{
        .format = options.format,
        .count = PenCount::one_to_ten,
        .confirmation = options.direction == Direction::encrypt ? Confirmation::typed_twice : Confirmation::none,
        .pen_file = options.pen_file,
        .pen_descriptor = options.pen_descriptor,
    };
    const PenList pens =
        read_pens(request, {platform.stream_files, platform.streams, platform.prompt, platform.interruption});
    remove_leftovers_of(jobs, platform);
    const auto transform = make_stretch_transform({options.format, options.direction}, pens);
    ProgressBar progress(platform.streams, platform.clock, options.quietness);
    ResultJudge judge(options, pens, platform.streams);

    for (const auto& job : jobs) {
        try {
            run_job(job, options, pens, *transform, progress, judge, platform);
            batch.done(job.input);
        } catch (const RunTimeFailure& failure) {
            if (ends_the_run(failure)) {
                if (options.inputs.size() > 1) {
                    if (const std::string text = batch_failure_text(failure, options); !text.empty())
                        platform.streams.write_error("vorlix: " + text + "\n");
                    batch.summarise();
                    throw VorlixFailure(failure.number(), "", "", dynamic_cast<const VorlixFailure&>(failure).kind());
                }
                throw;
            }
            if (job.kind == OutputKind::in_place && failure.number() == kFailureLooksWrong)
                batch.rewritten_wrong(job.input, failure);
            else
                batch.failed(job.input, failure);
        }
    }
    if (batch.any_failed()) {
        batch.summarise();
        throw VorlixFailure(kFailureSomeInputs, "", "");
    }
}

} // namespace vrlx
