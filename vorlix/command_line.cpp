// CLI11 parses; the combinations it cannot express (one output for one input, in place or
// to a file but not both) are checked here afterwards, each a usage failure.
#include "vorlix/command_line.h"

#include "core/platform/standard_streams.h"
#include "vorlix/command_suggestion.h"
#include "vorlix/input_source.h"
#include "vorlix/output_names.h"
#include "vorlix/vorlix_failure.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace vrlx {

namespace {

constexpr const char* kDescription =
    "vorlix reads and writes the files of the legacy tools VRLX (binary format) and VRLXT\n"
    "(text format, with --text) without their risks: pens are never given as arguments, the\n"
    "original is kept unless --in-place is asked for, and a lost pen can be searched for.";

constexpr const char* kPenNote =
    "Pens are asked for at the terminal, without echo, one per line; an empty line ends the\n"
    "list (encrypt asks twice). For scripts: --pen-file FILE, one pen per line, - for\n"
    "standard input, or --pen-fd N. Each pen is read as the legacy tools read it, and a pen\n"
    "with anything after its number is refused.";

constexpr const char* kDecryptFooter = "Examples:\n"
                                       "  vorlix decrypt report.vrx -o report.txt\n"
                                       "  vorlix decrypt --text letter.txt | less\n"
                                       "  printf '1234.5\\n' | vorlix decrypt --pen-file - SAMPLE.VRX\n"
                                       "  vorlix decrypt --text --in-place notes.txt\n"
                                       "  vorlix decrypt --output-dir plain/ *.vrx\n"
                                       "  vorlix decrypt -o - old.vrx | age -r RECIPIENT > old.age";

constexpr const char* kEncryptFooter = "Examples:\n"
                                       "  vorlix encrypt report.txt -o report.vrx\n"
                                       "  vorlix encrypt --text --in-place notes.txt\n"
                                       "  vorlix encrypt --pen-file pens.txt -o letter.vrt --text letter.txt\n"
                                       "  vorlix encrypt --output-dir cipher/ *.txt\n"
                                       "  age -d old.age | vorlix encrypt -o old.vrx -";

constexpr const char* kRecoverFooter =
    "Without --pens this searches for ONE pen. --pens 2 finds two pens of a PNG, gzip, ZIP,\n"
    "PDF or ELF file, or of a file with a crib at a known place (--crib-at); three or more\n"
    "pens are out of reach. Each candidate comes with pens that the legacy tools accept and\n"
    "that give exactly its key streams; they need not be the pens once typed.\n"
    "Exit status: 0 found, 3 not found (the first line says why), 1 failure, 2 usage.\n"
    "Examples:\n"
    "  vorlix recover SAMPLE.VRX\n"
    "  vorlix recover --text --crib 'Dear' letter.txt\n"
    "  vorlix recover --pens 2 picture.png\n"
    "  vorlix recover --pens 2 --crib 'Dear Anna' --crib-at 0 letter.txt";

struct Parsed {
    std::vector<std::string> inputs;
    std::string output;
    std::string output_directory;
    std::string pen_file;
    int pen_descriptor = -1;
    std::string suffix;
    std::string crib;
    std::size_t crib_offset = 0;
    int pens = 1;
    bool text = false;
    bool in_place = false;
    bool force = false;
    bool check = false;
    bool quiet = false;
    int top = 5;
};

constexpr std::array<std::string_view, 3> kCommands{"decrypt", "encrypt", "recover"};

void add_convert(CLI::App& app, const std::string& name, const std::string& description, Parsed& parsed)
{
    auto* command = app.add_subcommand(name, description);
    command->footer(std::string(kPenNote) + "\n\n" + (name == "encrypt" ? kEncryptFooter : kDecryptFooter));
    command->add_option("INPUT", parsed.inputs, "files to read; - for standard input")->required()->type_name("FILE");
    command->add_flag("--text", parsed.text, "the text format of VRLXT (without it: the binary format of VRLX)");
    auto* output =
        command->add_option("-o,--output", parsed.output, "write the result to this new file; - for standard output")
            ->type_name("OUT");
    auto* directory = command
                          ->add_option("--output-dir", parsed.output_directory,
                                       "write each result into this directory, named by --suffix")
                          ->type_name("DIR");
    auto* in_place =
        command->add_flag("--in-place", parsed.in_place, "rewrite each INPUT in place, as the legacy tools do");
    output->excludes(directory)->excludes(in_place);
    directory->excludes(in_place);
    command
        ->add_option("--suffix", parsed.suffix,
                     "with --output-dir: added on encrypt, taken off on decrypt (default .vrx, with --text .vrt)")
        ->type_name("SUFFIX");
    command->add_flag("-f,--force", parsed.force,
                      "replace an existing output file; with --text, accept losing the eighth bit of each byte");
    auto* pen_file = command
                         ->add_option("--pen-file", parsed.pen_file,
                                      "read the pens from this file, one per line; - for standard input")
                         ->type_name("FILE");
    auto* pen_descriptor = command
                               ->add_option("--pen-fd", parsed.pen_descriptor,
                                            "read the pens, one per line, from this open file descriptor")
                               ->type_name("N")
                               ->check(CLI::Validator(
                                   [](const std::string& text) {
                                       // CLI11's own check would print the range of a double.
                                       return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                                                  ? std::string()
                                                  : "takes the number of an open descriptor, 0 or more, not " + text;
                                   },
                                   ""));
    pen_file->excludes(pen_descriptor);
    if (name == "decrypt")
        command->add_flag("--check", parsed.check,
                          "fail when the result does not look like text or a known file type (a wrong pen)");
    command->add_flag("-q,--quiet", parsed.quiet, "no progress bar");
}

void add_recover(CLI::App& app, Parsed& parsed)
{
    auto* command = app.add_subcommand("recover", "search for the lost pen of a file, or its two pens");
    command->footer(kRecoverFooter);
    command->add_option("INPUT", parsed.inputs, "the encrypted file")->required()->expected(1)->type_name("FILE");
    command->add_flag("--text", parsed.text, "the file is in the text format of VRLXT");
    command->add_option("--crib", parsed.crib, "a text known to occur in the first 64 KiB of the file")
        ->type_name("TEXT");
    command->add_option("--crib-at", parsed.crib_offset, "the crib's place: its first byte's offset in the file")
        ->type_name("OFFSET");
    command->add_option("--pens", parsed.pens, "how many pens encrypted the file (1 or 2)")->type_name("N");
    command->add_option("--top", parsed.top, "how many candidates to show (1 to 100)")
        ->type_name("N")
        ->check(CLI::Range(1, 100))
        ->default_val(5);
    command->add_flag("-q,--quiet", parsed.quiet, "no progress bar");
}

void write_to(StandardStreams& streams, StandardStream stream, const std::string& text)
{
    if (stream == StandardStream::error) {
        streams.write_error(text);
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    streams.write_output({bytes, text.size()});
}

ConvertOptions convert_options(const CLI::App& command, const Parsed& parsed, Direction direction)
{
    const std::string& name = command.get_name();
    ConvertOptions options;
    options.direction = direction;
    options.format = parsed.text ? CipherFormat::text : CipherFormat::binary;
    options.inputs = parsed.inputs;
    options.replacing = parsed.force ? Replacing::allowed : Replacing::refused;
    options.quietness = parsed.quiet ? Quietness::quiet : Quietness::normal;
    options.eighth_bit = parsed.force ? EighthBit::dropped : EighthBit::refused;
    options.checking = parsed.check ? ResultChecking::required : ResultChecking::hint;
    if (command.count("--pen-file") > 0)
        options.pen_file = parsed.pen_file;
    if (command.count("--pen-fd") > 0)
        options.pen_descriptor = parsed.pen_descriptor;
    if (parsed.in_place) {
        options.placement = Placement::in_place;
    } else if (command.count("--output") > 0 && names_standard_output(parsed.output)) {
        options.placement = Placement::standard_output;
    } else if (command.count("--output") > 0) {
        options.placement = Placement::output_file;
        options.output = parsed.output;
    } else if (command.count("--output-dir") > 0) {
        options.placement = Placement::output_directory;
        options.output = parsed.output_directory;
    }

    const bool reads_standard_input = std::ranges::count(options.inputs, std::string(kStandardInputArgument)) > 0;
    if (std::ranges::count(options.inputs, std::string(kStandardInputArgument)) > 1)
        throw usage_failure(name, "standard input (-) can be read only once");
    if (reads_standard_input && options.placement == Placement::in_place)
        throw usage_failure(name, "standard input (-) cannot be rewritten in place");
    if (reads_standard_input && options.placement == Placement::output_directory)
        throw usage_failure(name, "standard input (-) has no name to write under in --output-dir");
    // The device names too: read as a pen file they would swallow the data as pens.
    constexpr std::array<std::string_view, 4> kStandardInputNames{kStandardInputArgument, "/dev/stdin", "/dev/fd/0",
                                                                  "/proc/self/fd/0"};
    if (reads_standard_input && options.pen_file && std::ranges::count(kStandardInputNames, *options.pen_file) > 0)
        throw usage_failure(name, "standard input (-) cannot hold both the pens and the data");
    if (reads_standard_input && options.pen_descriptor == 0)
        throw usage_failure(name, "standard input (descriptor 0) cannot hold both the pens and the data");
    if (options.placement == Placement::in_place && parsed.force && options.format == CipherFormat::binary)
        throw usage_failure(name, "--force has no meaning with --in-place in the binary format");
    if (command.count("--suffix") > 0 && options.placement != Placement::output_directory)
        throw usage_failure(name, "--suffix names the files of --output-dir, and is given without it");
    if (parsed.suffix.find('/') != std::string::npos)
        throw usage_failure(name, "the suffix holds a '/'");
    options.suffix = command.count("--suffix") > 0 ? parsed.suffix : default_suffix(options.format);
    if ((options.placement == Placement::output_file || options.placement == Placement::output_directory) &&
        options.output.empty())
        throw usage_failure(name, "the output name is empty");
    return options;
}

RecoverOptions recover_options(const CLI::App& command, const Parsed& parsed)
{
    RecoverOptions options;
    options.format = parsed.text ? CipherFormat::text : CipherFormat::binary;
    options.input = parsed.inputs.front();
    options.top = parsed.top;
    options.quietness = parsed.quiet ? Quietness::quiet : Quietness::normal;
    if (command.count("--crib") > 0) {
        if (parsed.crib.empty())
            throw usage_failure("recover", "the crib is empty");
        options.crib = parsed.crib;
    }
    if (command.count("--crib-at") > 0) {
        if (!options.crib)
            throw usage_failure("recover", "--crib-at needs --crib");
        options.crib_offset = parsed.crib_offset;
    }
    if (parsed.pens >= 3)
        throw usage_failure("recover", "three or more pens are out of reach: their key streams number 2^72 "
                                       "and more, beyond any search");
    if (parsed.pens < 1)
        throw usage_failure("recover", "--pens takes 1 or 2");
    options.pens = parsed.pens;
    if (options.pens == 2 && options.crib && !options.crib_offset)
        throw usage_failure("recover", "with --pens 2 a crib needs its place: --crib-at OFFSET");
    return options;
}

// The first word before "--" that starts with '-' and names no option of the command, nor
// is the value of the option before it: "-" alone is standard input, and a word whose first
// letter is a short option may be several of them or one with its value ("-qf", "-oout").
std::optional<std::string> word_like_an_option(const CLI::App& command, const std::vector<std::string>& arguments)
{
    bool value_due = false;
    for (const auto& word : arguments) {
        if (word == "--")
            return std::nullopt;
        if (std::exchange(value_due, false) || word.size() < 2 || !word.starts_with('-'))
            continue;
        const std::string name = word.starts_with("--") ? word.substr(0, word.find('=')) : word.substr(0, 2);
        const auto* option = command.get_option_no_throw(name);
        if (option == nullptr && name != "-h" && name != "--help")
            return word;
        value_due = option != nullptr && option->get_type_size_min() > 0 && name.size() == word.size();
    }
    return std::nullopt;
}

} // namespace

bool names_standard_output(const std::string& output)
{
    constexpr std::array<std::string_view, 4> kNames{"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};
    return std::ranges::count(kNames, output) > 0;
}

Command parse_command_line(const std::vector<std::string>& arguments, StandardStreams& streams)
{
    Parsed parsed;
    CLI::App app(kDescription, "vorlix");
    app.set_version_flag("--version", std::string("vorlix ") + kVorlixVersion);
    app.require_subcommand(1);
    app.footer("Run 'vorlix COMMAND --help' for the options of a command.");
    add_convert(app, "decrypt", "decrypt files (in the binary format the same as encrypt)", parsed);
    add_convert(app, "encrypt", "encrypt files (in the binary format the same as decrypt)", parsed);
    add_recover(app, parsed);

    // CLI11 would say only that a command is required.
    if (arguments.empty())
        throw usage_failure("usage", "a command is required: decrypt, encrypt or recover");
    if (const auto detail = unknown_command_detail(arguments.front(), kCommands)) {
        const std::string& word = arguments.front();
        for (const auto name : kCommands) {
            if (word.starts_with('-') &&
                app.get_subcommand(std::string(name))->get_option_no_throw(word.substr(0, word.find('='))) != nullptr)
                throw usage_failure(word, "an option of the command, so it goes after it: 'vorlix " +
                                              std::string(name) + " " + word + " ...'");
        }
        throw usage_failure(word, *detail);
    }

    try {
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        write_to(streams, StandardStream::output, app.help());
        return Answered{};
    } catch (const CLI::CallForAllHelp&) {
        write_to(streams, StandardStream::output, app.help("", CLI::AppFormatMode::All));
        return Answered{};
    } catch (const CLI::CallForVersion& version) {
        write_to(streams, StandardStream::output, std::string(version.what()) + "\n");
        return Answered{};
    } catch (const CLI::ParseError& error) {
        std::string subject = "usage";
        for (const auto* command : app.get_subcommands()) {
            subject = command->get_name();
            if (const auto word = word_like_an_option(*command, arguments))
                throw usage_failure(*word, "looks like an option, and the command has none of that name; a file "
                                           "whose name starts with '-' goes after '--' ('vorlix " +
                                               subject + " ... -- " + *word + "') or as ./" + *word);
        }
        throw usage_failure(subject, error.what());
    }

    const auto* command = app.get_subcommands().front();
    if (command->get_name() == "recover")
        return recover_options(*command, parsed);
    return convert_options(*command, parsed,
                           command->get_name() == "encrypt" ? Direction::encrypt : Direction::decrypt);
}

} // namespace vrlx
