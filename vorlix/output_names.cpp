// A decrypt of a name without the suffix is refused rather than guessed: any name chosen
// for it could be the name of another input's result.
#include "vorlix/output_names.h"

#include "core/text/text_ops.h"
#include "vorlix/vorlix_failure.h"

namespace vrlx {

std::string default_suffix(CipherFormat format)
{
    return format == CipherFormat::text ? ".vrt" : ".vrx";
}

std::string output_name(const std::string& input_name, Direction direction, const std::string& suffix)
{
    if (suffix.empty())
        return input_name;
    if (direction == Direction::encrypt)
        return input_name + suffix;
    const bool ends_in_suffix = input_name.size() > suffix.size() &&
                                text_upper(input_name.substr(input_name.size() - suffix.size())) == text_upper(suffix);
    if (!ends_in_suffix && text_upper(input_name) == text_upper(suffix))
        throw VorlixFailure(kFailureFileAlreadyExists, input_name,
                            "is the suffix alone, which leaves no name to write under; give --suffix ''");
    if (!ends_in_suffix)
        throw VorlixFailure(kFailureFileAlreadyExists, input_name,
                            "does not end in " + suffix +
                                ", the suffix to take off; name it with --suffix, or "
                                "--suffix '' to keep the name");
    return input_name.substr(0, input_name.size() - suffix.size());
}

} // namespace vrlx
