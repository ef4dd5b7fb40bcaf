// A stream of any length goes through in fixed pieces: the stretch transform takes each
// piece with the key index it starts at, so memory does not grow with the file.
#include "vorlix/convert_command.h"

#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "core/platform/output_files.h"
#include "core/platform/standard_streams.h"
#include "vorlix/atomic_file.h"
#include "vorlix/command_line.h"
#include "vorlix/in_place.h"
#include "vorlix/input_source.h"
#include "vorlix/pen_source.h"
#include "vorlix/progress_bar.h"
#include "vorlix/standard_output_sink.h"
#include "vorlix/vorlix_failure.h"
#include "vorlix/vorlix_platform.h"

#include <memory>
#include <set>
#include <vector>

namespace vrlx {

namespace {

constexpr std::size_t kPieceSize = std::size_t{1} << 20;

struct Job {
    std::string input;
    std::string output{}; // empty for standard output and in place
    FoundFile checked{}; // in place: the file the rewrite must reach
};

bool same_file(const PathStatus& a, const PathStatus& b)
{
    return a.kind != PathKind::missing && b.kind != PathKind::missing && a.device == b.device && a.inode == b.inode;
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

void check_output(OutputFiles& files, const Job& job, Replacing replacing)
{
    const auto directory = files.status(directory_of(job.output));
    if (directory.kind != PathKind::directory)
        throw file_failure(job.output,
                           directory.kind == PathKind::missing ? FileError::no_such_entry : FileError::not_a_directory,
                           FileOperation::open_binary, "cannot create it");
    const auto target = files.status(job.output);
    if (target.error != FileError::none)
        throw file_failure(job.output, target.error, FileOperation::open_binary);
    if (target.kind == PathKind::directory)
        throw file_failure(job.output, FileError::is_a_directory, FileOperation::open_binary);
    if (job.input != kStandardInputArgument && same_file(target, files.status(job.input)))
        throw VorlixFailure(kFailureFileAlreadyExists, job.output,
                            "is the input itself; use --in-place to rewrite a file in place");
    if (target.kind != PathKind::missing && replacing == Replacing::refused)
        throw VorlixFailure(kFailureFileAlreadyExists, job.output, "already exists; use --force to replace it");
}

std::string joined(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

std::vector<Job> planned_jobs(const ConvertOptions& options, VorlixPlatform& platform)
{
    std::vector<Job> jobs;
    if (options.placement == Placement::output_directory) {
        const auto status = platform.output_files.status(options.output);
        if (status.kind != PathKind::directory)
            throw file_failure(options.output,
                               status.kind == PathKind::missing ? FileError::no_such_entry : FileError::not_a_directory,
                               FileOperation::find_directory);
    }
    std::set<std::string> outputs;
    std::set<std::pair<std::uint64_t, std::uint64_t>> rewritten;
    for (const auto& input : options.inputs) {
        Job job{.input = input};
        if (options.placement == Placement::output_file)
            job.output = options.output;
        else if (options.placement == Placement::output_directory)
            job.output = joined(options.output, name_of(input));
        check_input(platform.output_files, input);
        if (options.placement == Placement::in_place) {
            // Opening the file here first gives the host's own words for a file that cannot
            // be rewritten, and sees a run that is rewriting it already.
            job.checked = check_rewritable(platform.file_system, input);
            // Twice in place would be every pass twice: in the binary format no change at all.
            const auto status = platform.output_files.status(input);
            if (!rewritten.insert({status.device, status.inode}).second)
                throw VorlixFailure(kFailureFileAlreadyExists, input, "is named twice; it would be rewritten twice");
        }
        if (!job.output.empty()) {
            if (!outputs.insert(job.output).second)
                throw VorlixFailure(kFailureFileAlreadyExists, job.output, "would be written twice, from two inputs");
            check_output(platform.output_files, job, options.replacing);
        }
        jobs.push_back(job);
    }
    return jobs;
}

void convert_stream(InputSource& input, OutputSink& sink, StretchTransform& transform, ProgressBar& progress)
{
    std::vector<std::uint8_t> piece(kPieceSize);
    std::uint64_t key_index = 0;
    progress.start(input.name(), input.size());
    for (;;) {
        const std::size_t count = input.read(piece);
        if (count == 0)
            break;
        const std::span<std::uint8_t> bytes(piece.data(), count);
        key_index = transform.transform(bytes, key_index);
        sink.write(bytes);
        progress.advance(count);
    }
    progress.finish();
    sink.finish();
}

} // namespace

void run_convert(const ConvertOptions& options, VorlixPlatform& platform)
{
    const std::vector<Job> jobs = planned_jobs(options, platform);

    const PenRequest request{
        .format = options.format,
        .count = PenCount::one_to_ten,
        .confirmation = options.direction == Direction::encrypt ? Confirmation::typed_twice : Confirmation::none,
        .pen_file = options.pen_file,
    };
    const PenList pens =
        read_pens(request, {platform.file_system, platform.streams, platform.prompt, platform.interruption});
    const auto transform = make_stretch_transform({options.format, options.direction}, pens);
    ProgressBar progress(platform.streams, platform.clock, options.quietness);

    std::vector<std::string> rewritten;
    for (const auto& job : jobs) {
        if (platform.interruption.requested())
            throw VorlixFailure(kFailureInterrupted, job.input, "interrupted before it was begun");
        if (options.placement == Placement::in_place) {
            // Only SIGTERM stops a rewrite once begun, where its journal lets the same
            // command finish it; the other signals let it run to its end.
            try {
                rewrite_in_place(platform.file_system, job.checked, job.input, pens,
                                 {options.format, options.direction}, progress, platform.termination,
                                 platform.threaded_sweep ? threaded_sweep_sizes(options.format) : SweepSizes{});
            } catch (const VorlixFailure& failure) {
                // The same command again would rewrite these a second time.
                if (failure.kind() == FailureKind::interrupted) {
                    for (const auto& done : rewritten)
                        platform.streams.write_error("vorlix: " + done +
                                                     ": finished before the stop; leave it out when you run the "
                                                     "command again\n");
                }
                throw;
            }
            rewritten.push_back(job.input);
            continue;
        }
        InputSource input(job.input, platform.file_system, platform.streams, platform.interruption);
        std::unique_ptr<OutputSink> sink;
        if (job.output.empty())
            sink = std::make_unique<StandardOutputSink>(platform.streams, platform.interruption);
        else
            sink = std::make_unique<AtomicFile>(platform.output_files, job.output, options.replacing);
        convert_stream(input, *sink, *transform, progress);
    }
}

} // namespace vrlx
