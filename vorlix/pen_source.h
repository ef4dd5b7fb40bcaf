// Where the pens of a run come from: never the command line, where every user of the
// machine could read them, but the terminal with echo off, a pen file or a descriptor.
#pragma once

#include "ciphers/run_kind.h"
#include "core/keys/pen_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

class Interruption;
class PenPrompt;
class StandardStreams;
class StreamFiles;

// How many pens a list must hold: one to ten, or exactly one for the search.
enum class PenCount { one_to_ten, exactly_one };
// Encrypting asks for the list twice, so that a typing slip cannot make a file that no one
// can read again.
enum class Confirmation { none, typed_twice };

struct PenRequest {
    CipherFormat format = CipherFormat::binary;
    PenCount count = PenCount::one_to_ten;
    Confirmation confirmation = Confirmation::none;
    std::optional<std::string> pen_file; // "-" for standard input
    std::optional<int> pen_descriptor{}; // a descriptor the program was started with
};

struct PenSources {
    StreamFiles& stream_files;
    StandardStreams& streams;
    PenPrompt& prompt;
    Interruption& interruption;
};

PenList read_pens(const PenRequest& request, const PenSources& sources);

// Whether a command-line word reads as a pen would (a number, with its sign, point and
// exponent), so that one given as an argument can be told of as a pen and not as a file.
bool reads_as_a_pen(std::string_view word);

// The pens of a pen file's text: one a line, the list ending at the first empty line or at
// the end; a pen after that empty line is refused rather than silently left out.
PenList pens_from_file_text(std::string_view text, std::string_view file_name, CipherFormat format, PenCount count);

} // namespace vrlx
