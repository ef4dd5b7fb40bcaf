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
// The text format keeps 7 bits: input with the eighth bit set is refused unless dropping it
// was asked for.
enum class EighthBit { refused, dropped };
// A decrypted result that looks like noise is told of, or with --check refused.
enum class ResultChecking { hint, required };

struct ConvertOptions {
    Direction direction = Direction::decrypt;
    CipherFormat format = CipherFormat::binary;
    std::vector<std::string> inputs;
    Placement placement = Placement::standard_output;
    std::string output; // the file for output_file, the directory for output_directory
    Replacing replacing = Replacing::refused;
    std::optional<std::string> pen_file;
    std::optional<int> pen_descriptor;
    std::string suffix; // for output_directory: added on encrypt, taken off on decrypt
    EighthBit eighth_bit = EighthBit::refused;
    ResultChecking checking = ResultChecking::hint;
    Quietness quietness = Quietness::normal;
};

struct RecoverOptions {
    CipherFormat format = CipherFormat::binary;
    std::string input;
    std::optional<std::string> crib;
    std::optional<std::size_t> crib_offset; // where the crib starts in the plain file
    int pens = 1;
    int top = 5;
    Quietness quietness = Quietness::normal;
};

// Nothing to do after help or the version was printed.
struct Answered {};

using Command = std::variant<Answered, ConvertOptions, RecoverOptions>;

inline constexpr const char* kVorlixVersion = "1.0.0";
// Whether an -o names standard output: "-", as "-" as an INPUT names standard input, or one
// of the host's names for descriptor 1. Those are written as standard output is, whatever
// it is (a replaced file would no longer be what the caller's descriptor holds).
bool names_standard_output(const std::string& output);

Command parse_command_line(const std::vector<std::string>& arguments, StandardStreams& streams);

} // namespace vrlx
