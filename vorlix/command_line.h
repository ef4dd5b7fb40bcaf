// The command line of vorlix: decrypt, encrypt and recover, each with its options. Help and
// version are printed here; a command line that makes no sense raises a usage failure.
#pragma once

#include "ciphers/run_kind.h"
#include "core/platform/output_files.h"
#include "vorlix/progress_bar.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vrlx {

class StandardStreams;

enum class Placement { standard_output, output_file, output_directory, in_place };

struct ConvertOptions {
    Direction direction = Direction::decrypt;
    CipherFormat format = CipherFormat::binary;
    std::vector<std::string> inputs;
    Placement placement = Placement::standard_output;
    std::string output; // the file for output_file, the directory for output_directory
    Replacing replacing = Replacing::refused;
    std::optional<std::string> pen_file;
    Quietness quietness = Quietness::normal;
};

struct RecoverOptions {
    CipherFormat format = CipherFormat::binary;
    std::string input;
    std::optional<std::string> crib;
    int top = 5;
    Quietness quietness = Quietness::normal;
};

// Nothing to do after help or the version was printed.
struct Answered {};

using Command = std::variant<Answered, ConvertOptions, RecoverOptions>;

inline constexpr const char* kVorlixVersion = "1.0.0";

Command parse_command_line(const std::vector<std::string>& arguments, StandardStreams& streams);

} // namespace vrlx
