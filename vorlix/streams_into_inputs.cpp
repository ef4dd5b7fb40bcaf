#include "vorlix/streams_into_inputs.h"

#include "core/platform/output_files.h"
#include "core/platform/standard_streams.h"
#include "vorlix/input_source.h"
#include "vorlix/vorlix_failure.h"
#include "vorlix/vorlix_platform.h"

namespace vrlx {

void refuse_streams_into_inputs(const std::vector<std::string>& inputs, std::optional<std::string_view> output_remedy,
                                VorlixPlatform& platform)
{
    const auto output = platform.streams.file_behind(StandardStream::output);
    const auto error = platform.streams.file_behind(StandardStream::error);
    for (const auto& input : inputs) {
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
        if (read == output && output_remedy)
            throw VorlixFailure(
                kFailureFileAlreadyExists, "standard output",
                "writes into " + (input == kStandardInputArgument ? std::string("the file on standard input") : input) +
                    ", an input; " + std::string(*output_remedy));
    }
}

} // namespace vrlx
